// A whole substitute host built from a scenario (scenario.h) around one
// add-in object, for the fuzzer and the soak run: the option tree behind the
// rack, the AddIn Manager, the run-mode provider's class, the test settings
// with their launchers, the launcher's class, the file locator and the data
// object of the events. It plays the scenario's steps on the add-in object
// and checks what every event must give whatever the host answered.
//
// Nothing it drives may start a process: Initialize makes the platform layer
// refuse process creation for the whole program, and each scenario only
// chooses the error.
#ifndef VELMORA_TESTS_STRESS_STRESS_HOST_H
#define VELMORA_TESTS_STRESS_STRESS_HOST_H

#include <atlbase.h>
#include <atlcom.h>

#include <memory>
#include <string>
#include <vector>

#include "addin/velmora_obj.h"
#include "host/addin_manager.h"
#include "host/call_log.h"
#include "host/data_obj.h"
#include "host/file_locator.h"
#include "host/object_rack.h"
#include "host/options_node.h"
#include "host/run_mode_provider.h"
#include "host/test_settings.h"
#include "tests/stress/scenario.h"
#include "addin/run_event_table.h"

namespace velmora_stress {

// The sizes of the tables the scenario's numbers index.
const ScenarioTables& Tables();

// Once per program: COM, the add-in's shared constants, the refusal of
// process creation and the launcher's ProgID. S_OK or why it failed.
HRESULT Initialize();

// What is alive now: host objects and the layer's kernel handles.
struct Census {
  LONG hostObjects = 0;
  LONG handles = 0;
  bool operator==(const Census& other) const {
    return hostObjects == other.hostObjects && handles == other.handles;
  }
};
Census TakeCensus();

// A VARIANT of a scenario's value; `other` and `otherData` stand in for the
// objects a value may hold (objects outside the host's graph, so that a
// value never closes a cycle of references).
ATL::CComVariant BuildValue(const Value& value, IDispatch* other, IUnknown* otherData);

class CStressHost {
 public:
  explicit CStressHost(const Scenario& scenario);
  ~CStressHost();
  CStressHost(const CStressHost&) = delete;
  CStressHost& operator=(const CStressHost&) = delete;

  // False when the add-in object could not be made (nothing is played then).
  bool IsReady() const { return m_addin != nullptr; }

  // Plays one step; empty, or what the add-in did that no host answer can
  // excuse.
  std::string Play(const Step& step);
  // Plays every step of the scenario, stopping at the first fault.
  std::string PlayAll();
  // What the add-in records must hold after any step; empty, or the fault.
  std::string CheckRecords() const;

  // For the soak run, which changes the host as it goes.
  void ApplyTreeOp(const TreeOp& op);
  void ApplyItem(const Item& item);
  // A fresh launcher collection in place of the old one, as a host that
  // reloads its settings hands out; the old one goes with its launchers.
  void RenewLaunchers();
  // The reference counts of the host's long-lived objects (rack, option
  // nodes, data object, AddIn Manager, test settings, file locator).
  std::vector<ULONG> RefCounts() const;

 private:
  void BuildTree();
  void BuildLists();
  HostVariantWrite ValueWrite() const { return static_cast<HostVariantWrite>(m_scenario.valueWrite % 3); }
  void ApplyFailure(const Failure& failure);
  CHostCallRecorder* FailingObject(uint32_t index);
  IDataObj* DataFor(uint32_t which);
  std::string PlayEvent(RunEvent event, IDataObj* data);

  const Scenario& m_scenario;
  std::shared_ptr<CHostCallLog> m_log = CHostCallLog::Create();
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
  // Objects that values may hold; nothing refers back to the host from them.
  ATL::CComPtr<CHostOptionsNode> m_otherNode;
  ATL::CComPtr<CHostDataObj> m_otherData;
  std::unique_ptr<CHostRunModeClass> m_runMode;
  std::unique_ptr<CHostLauncherClass> m_launcherClass;
  // Released first, while every host object still stands.
  ATL::CComPtr<ATL::CComObject<CVelmoraObj>> m_addin;
  ATL::CComPtr<IUnknown> m_unknown;
  ATL::CComPtr<IVelmoraHooks> m_hooks;
  // The two run flags as the events must leave them.
  RunFlags m_expected;
};

}  // namespace velmora_stress

#endif  // VELMORA_TESTS_STRESS_STRESS_HOST_H
