// The fuzzer's and the soak run's player: one add-in object against the
// substitute host a scenario (host/scenario.h) builds (host/scenario_host.h).
// It plays the scenario's steps on the add-in object and checks what every
// event must give whatever the host answered.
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
#include "host/scenario_host.h"
#include "tests/stress/scenario.h"
#include "addin/run_event_table.h"

namespace velmora_stress {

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
  CScenarioHost& Host() { return m_host; }

 private:
  std::string PlayEvent(RunEvent event, IDataObj* data);

  const Scenario& m_scenario;
  CScenarioHost m_host;
  // Released first, while every host object still stands.
  ATL::CComPtr<ATL::CComObject<CVelmoraObj>> m_addin;
  ATL::CComPtr<IUnknown> m_unknown;
  ATL::CComPtr<IVelmoraHooks> m_hooks;
  // The two run flags as the events must leave them.
  RunFlags m_expected;
};

}  // namespace velmora_stress

#endif  // VELMORA_TESTS_STRESS_STRESS_HOST_H
