// The host's side of a scenario (scenario.h), whole: the option tree
// ("TestOptions") behind the object rack, a second, empty rack, the AddIn
// Manager with its list, the test settings with the launcher collection,
// the file locator, the run-mode provider's class, the launcher component's
// class and its ProgID, and the data objects the events carry. One call log
// sees every call the add-in makes on them.
//
// The host program, the event and fault tests, the fuzzer and the soak run
// all build their host here; each drives its own add-in object against it.
#ifndef VELMORA_HOST_SCENARIO_HOST_H
#define VELMORA_HOST_SCENARIO_HOST_H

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
#include "host/scenario.h"
#include "host/test_settings.h"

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
  // The host is built from the scenario, which it does not keep. hostDir,
  // when given, replaces "${HOST_DIR}" in the locator's paths and
  // the application list's texts.
  explicit CScenarioHost(const velmora_scenario::Scenario& scenario, const std::string& hostDir = std::string());
  ~CScenarioHost();
  CScenarioHost(const CScenarioHost&) = delete;
  CScenarioHost& operator=(const CScenarioHost&) = delete;

  // Registers the classes the add-in creates, as the scenario says; false
  // and *error when one cannot be.
  bool Start(std::string* error);
  // Revokes them (the destructor does too).
  void Stop();

  const std::shared_ptr<CHostCallLog>& Log() const { return m_log; }
  IObjectRack* Rack() const { return m_rack; }
  // The second rack, empty, that a host may hand over instead.
  IObjectRack* OtherRack() const { return m_otherRack; }
  CHostObjectRack& HostRack() const { return *m_rack; }
  CHostOptionsNode& Tree() const { return *m_root; }
  // The node at a path below the root ("": the root); null when absent.
  ATL::CComPtr<CHostOptionsNode> Node(LPCOLESTR path) const;
  CHostAddInManager& Manager() const { return *m_manager; }
  CHostTestSettings& Settings() const { return *m_settings; }
  CHostLaunchers& Launchers() const { return *m_launchers; }
  CHostFileLocator& Locator() const { return *m_locator; }
  CHostDataObj& Data() const { return *m_data; }
  CHostRunModeClass& RunMode() { return m_runMode; }
  CHostLauncherClass& LauncherClass() { return m_launcherClass; }
  // The names registered with the launcher collection, in order.
  std::vector<std::string> LauncherNames() const;

  // A change the host makes between events: ChangeItem, RemoveItem,
  // AddFailure, ClearFailures or SetRows (the other kinds are the player's,
  // and E_INVALIDARG here).
  [[nodiscard]] HRESULT Apply(const velmora_scenario::Step& step);
  void ApplyTreeOp(const velmora_scenario::TreeOp& op);
  void ApplyItem(const velmora_scenario::Item& item);
  void ApplyFailure(const velmora_scenario::Failure& failure);
  // A fresh launcher collection in place of the old one, as a host that
  // reloads its settings hands out; the old one goes with its launchers.
  void RenewLaunchers();
  // The reference counts of the host's long-lived objects (rack, data
  // object, AddIn Manager, test settings, file locator, option nodes).
  std::vector<ULONG> RefCounts() const;

  // The data object an event step carries (null for kNoData); a
  // component's is made afresh.
  [[nodiscard]] HRESULT DataFor(const velmora_scenario::Step& step, ATL::CComPtr<IDataObj>& data);

  // Between rounds of a repeated play: the option tree (its nodes kept, see
  // tree_reset.h) and the data object back as the scenario sets them. The
  // classes, the rack and the launchers stay as the rounds left them.
  [[nodiscard]] HRESULT ResetForRound(const velmora_scenario::Scenario& scenario);

  // A VARIANT of a scenario's value; the objects a value may hold are
  // outside the host's graph, so that a value never closes a cycle of
  // references.
  ATL::CComVariant BuildValue(const velmora_scenario::Value& value) const;

 private:
  void BuildTree(const velmora_scenario::Scenario& scenario);
  void BuildData(const velmora_scenario::Scenario& scenario);
  [[nodiscard]] HRESULT BuildLists(CHostDataObj& data, const std::vector<velmora_scenario::AppRow>& rows,
                                   velmora_scenario::ListShape shape) const;
  CHostCallRecorder* FailingObject(uint32_t index) const;
  WideString Expand(const WideString& text) const;

  // What Start registers.
  bool m_registerRunMode;
  bool m_registerLauncher;
  bool m_mapLauncherProgId;
  WideString m_hostDir;
  std::shared_ptr<CHostCallLog> m_log = CHostCallLog::Create();
  // Objects that values may hold; nothing refers back to the host from them.
  ATL::CComPtr<CHostOptionsNode> m_otherNode;
  ATL::CComPtr<CHostDataObj> m_otherData;
  ATL::CComPtr<CHostOptionsNode> m_root;
  ATL::CComPtr<CHostObjectRack> m_rack;
  ATL::CComPtr<CHostObjectRack> m_otherRack;
  ATL::CComPtr<CHostAddInManager> m_manager;
  ATL::CComPtr<CHostAddInDescriptor> m_firstAddIn;
  ATL::CComPtr<CHostTestSettings> m_settings;
  ATL::CComPtr<CHostLaunchers> m_launchers;
  ATL::CComPtr<CHostFileLocator> m_locator;
  ATL::CComPtr<CHostDataObj> m_data;
  ATL::CComPtr<CHostDataObj> m_emptyData;
  HRESULT m_filled = S_OK;  // how building the data object's lists went
  CHostRunModeClass m_runMode;
  CHostLauncherClass m_launcherClass;
  CLauncherProgId m_launcherProgId;
};

// UTF-8 to UTF-16.
WideString Utf16(const std::string& text);

#endif  // VELMORA_HOST_SCENARIO_HOST_H
