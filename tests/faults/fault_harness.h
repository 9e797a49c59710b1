// Plays a scenario (a host arranged one way and a sequence of run events) on
// a fresh add-in object and a fresh substitute host, with at most one fault
// planned: a host call, a platform call or an allocation, chosen by its
// place in the scenario's own count. Every run checks what must hold
// whatever failed: nothing thrown out of the add-in, every host object and
// every kernel handle given back, the configurator's lists true to the
// option tree. What the event then returns is the failure table's business
// (failure_table.h).
#ifndef VELMORA_TESTS_FAULTS_FAULT_HARNESS_H
#define VELMORA_TESTS_FAULTS_FAULT_HARNESS_H

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/call_log.h"
#include "host/file_locator.h"
#include "tests/events/scope_host.h"
#include "tests/faults/failure_table.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_faults {

// The scope host with what the scenarios add to it: the file locator in the
// rack and the data objects of business components. The harness makes one
// per run, outside GoogleTest's own test objects.
class FaultHost : public ScopeHostTest {
 public:
  FaultHost();
  void TestBody() override {}

  // Makes `component` a business component's data object: FILES_LIST with
  // `file`, DESC_LIST 1.
  void MakeComponent(const OLECHAR* file);
  // Waits until every process the add-in launched has ended (the target
  // program ends at once), so that the next pass finds the same every time.
  void AwaitLaunchedExits() const;

  CComPtr<CHostFileLocator> locator;
  CComPtr<CHostDataObj> component;
};

struct ScenarioStep {
  const char* event;
  EventContext context;
  std::function<HRESULT(FaultHost&)> play;
  // What the host changes before the event, outside the fault's count.
  std::function<void(FaultHost&)> prepare = nullptr;
};

struct FaultScenario {
  std::string name;
  std::function<void(FaultHost&)> arrange;
  std::vector<ScenarioStep> steps;
  // In the operator new campaign: every allocation of the scenario's events
  // failed in turn costs a run each, thousands for the larger scenarios, so
  // that campaign takes the smaller ones, which still cover every kind of
  // event.
  bool everyCppAllocation = false;
};

// The scenarios: those of the events and add-in tests, as the host plays them.
const std::vector<FaultScenario>& Scenarios();

// At most one of these per run.
struct HostFaultPlan {
  size_t index;
  CHostCallFault fault;
};
#ifndef _WIN32
struct PlatformFaultPlan {
  ULONG index;
  platform_testing::CallFault fault;
};
#endif

struct RunPlan {
  std::optional<HostFaultPlan> host;
#ifndef _WIN32
  std::optional<PlatformFaultPlan> platform;
  // The n-th allocation (from 0) of the platform's BSTR/SAFEARRAY functions,
  // or of operator new, fails; counted only while an event runs.
  std::optional<ULONG> platformAllocation;
  std::optional<ULONG> cppAllocation;
#endif
};

struct RunOutcome {
  std::vector<HRESULT> results;  // one per step
  size_t hostCalls = 0;
  // The step during which the planned fault (of whatever kind) was met.
  std::optional<size_t> faultStep;
  std::optional<CHostCall> faultedCall;
#ifndef _WIN32
  std::vector<platform_testing::FaultedCall> platformCalls;
  ULONG platformAllocations = 0;
  ULONG cppAllocations = 0;
#endif
};

// One run; its invariants are checked as GoogleTest failures under the
// caller's SCOPED_TRACE.
RunOutcome PlayScenario(const FaultScenario& scenario, const RunPlan& plan);

// The steps before the faulted one give what they gave without a fault; the
// faulted step gives what `expected` says.
void CheckResults(const FaultScenario& scenario, const RunOutcome& baseline, const RunOutcome& run,
                  const std::function<Expectation(const ScenarioStep&)>& expected, HRESULT injected);

// How a result reads in a failure message.
std::string HresultText(HRESULT hr);

}  // namespace velmora_faults

#endif  // VELMORA_TESTS_FAULTS_FAULT_HARNESS_H
