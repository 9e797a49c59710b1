// The host's side of a scenario: the option tree ("TestOptions") behind the
// object rack, the AddIn Manager with its list, the test settings with the
// launcher collection, the file locator, the run-mode provider's class, the
// launcher component's class and its ProgID, and the data object the
// events carry. One call log sees every call the add-in makes on them.
#ifndef VELMORA_TOOLS_HOST_SCENARIO_HOST_H
#define VELMORA_TOOLS_HOST_SCENARIO_HOST_H

#include <windows.h>

#include <atlbase.h>

#include <memory>
#include <string>
#include <vector>

#include "host/addin_manager.h"
#include "host/call_log.h"
#include "host/data_obj.h"
#include "host/file_locator.h"
#include "host/object_rack.h"
#include "host/options_node.h"
#include "host/run_mode_provider.h"
#include "host/test_settings.h"
#include "velmora-host/scenario.h"

// The launcher's ProgID mapped to the stand-in's class while this lives,
// unless the machine maps it there already. The mapping goes to the
// current user's classes; where the merged view does not show those (Wine
// 8), to the merged view itself. A ProgID mapped to another class is left
// alone: Map answers CO_E_CLASSSTRING.
class CLauncherProgId {
 public:
  CLauncherProgId() = default;
  CLauncherProgId(const CLauncherProgId&) = delete;
  CLauncherProgId& operator=(const CLauncherProgId&) = delete;
  ~CLauncherProgId() { Remove(); }

  [[nodiscard]] HRESULT Map(LPCOLESTR progId, REFCLSID clsid);
  void Remove();

 private:
  HKEY m_hive = nullptr;  // where this object wrote; null when it wrote nothing
  WideString m_key;
};

class CScenarioHost {
 public:
  // hostDir replaces "${HOST_DIR}" in the scenario's paths.
  CScenarioHost(const Scenario& scenario, const std::string& hostDir);
  ~CScenarioHost();
  CScenarioHost(const CScenarioHost&) = delete;
  CScenarioHost& operator=(const CScenarioHost&) = delete;

  // Registers the classes the add-in creates; false and *error when one
  // cannot be.
  bool Start(std::string* error);

  IObjectRack* Rack() const { return m_rack; }
  CHostOptionsNode& Tree() const { return *m_root; }
  const std::shared_ptr<CHostCallLog>& Log() const { return m_log; }
  // The names registered with the launcher collection, in order.
  std::vector<std::string> LauncherNames() const;

  // The data object an event carries, after the event's settings were
  // applied: the scenario's one data object, or for an event with
  // component files, one of its own holding only those.
  [[nodiscard]] HRESULT DataFor(const ScenarioEvent& event, ATL::CComPtr<IDataObj>& data);

  // Between rounds of a repeated play: the option tree and the data object
  // back as the scenario sets them (the tree's nodes kept, see tree_reset.h).
  [[nodiscard]] HRESULT ResetForRound();

 private:
  [[nodiscard]] HRESULT Apply(CHostDataObj& data, const ScenarioSettings& settings);
  std::string Expand(const std::string& text) const;

  const Scenario& m_scenario;
  std::string m_hostDir;
  std::shared_ptr<CHostCallLog> m_log = CHostCallLog::Create();
  ATL::CComPtr<CHostOptionsNode> m_root;
  ATL::CComPtr<CHostObjectRack> m_rack;
  ATL::CComPtr<CHostAddInManager> m_manager;
  ATL::CComPtr<CHostTestSettings> m_settings;
  ATL::CComPtr<CHostLaunchers> m_launchers;
  ATL::CComPtr<CHostFileLocator> m_locator;
  ATL::CComPtr<CHostDataObj> m_data;
  CHostRunModeClass m_runMode;
  CHostLauncherClass m_launcherClass;
  CLauncherProgId m_launcherProgId;
};

// UTF-8 to UTF-16.
WideString Utf16(const std::string& text);

#endif  // VELMORA_TOOLS_HOST_SCENARIO_HOST_H
