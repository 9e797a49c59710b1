// Plays a scenario (a host arranged one way and a sequence of run events) on
// a fresh add-in object and a fresh substitute host, with at most one fault
// planned: a host call, a platform call or an allocation, chosen by its
// place in the scenario's own count. Every run checks what must hold
// whatever failed: nothing thrown out of the add-in, every host object and
// every kernel handle given back, the configurator's lists true to the
// option tree. What the event then returns is the failure table's business
// (failure_table.h). After the scenario's events (the fault met in one of
// them), every run plays the same settling events without a fault, one
// update and one launch pass, and records the end state they leave, then one
// more update that takes every process out of the scope, and records the
// tree again: a run whose end state differs from the fault-free run's lost
// something for good. A run may also have the host deliver a second run
// event from inside one of the add-in's calls (a re-entry), instead of a
// fault.
#ifndef VELMORA_TESTS_FAULTS_FAULT_HARNESS_H
#define VELMORA_TESTS_FAULTS_FAULT_HARNESS_H

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/run_event_table.h"
#include "host/call_log.h"
#include "host/file_locator.h"
#include "tests/events/scope_host.h"
#include "tests/faults/failure_table.h"
#include "tests/support/handle_leak_check.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_faults {

// What one run plays on: a substitute host and an add-in object attached to
// it. The harness makes one per run, outside GoogleTest's own test objects.
class ScenarioStage {
 public:
  virtual ~ScenarioStage() = default;
  // Sets the host up, creates the add-in object and hands it the rack.
  virtual void Start() = 0;
  // Releases the add-in object (its launched handles with it), then the
  // host's registrations.
  virtual void Stop() = 0;
  virtual CHostCallLog& CallLog() const = 0;
  virtual const CVelmoraObj& AddIn() const = 0;
  // The option tree's Hooks and ALWAYS nodes; null when the tree lacks one.
  virtual ATL::CComPtr<CHostOptionsNode> HooksNode() const = 0;
  virtual ATL::CComPtr<CHostOptionsNode> AlwaysNode() const = 0;
  // The root of the option tree ("TestOptions").
  virtual ATL::CComPtr<CHostOptionsNode> TreeRoot() const = 0;

  // The settling events, with the data object the scenario's events carry
  // as they left it; the last one with "RUN_OPT" 0, so that every process
  // leaves the scope and only what the add-in restores or resets is left.
  virtual HRESULT SettlingUpdate() = 0;
  virtual HRESULT SettlingLaunchPass() = 0;
  virtual HRESULT SettlingOutOfScopeUpdate() = 0;
  // Delivers a run event as the host does, with the data object of the
  // event in progress: a re-entry.
  virtual HRESULT DeliverDuringEvent(RunEvent event) = 0;
  // Before the settling launch pass: by default every launched process is
  // let end first, so that the pass finds the same in every run.
  virtual void BeforeSettlingLaunchPass() { AwaitLaunchedExits(); }
  // True when the processes the add-in launches run until the stage stops:
  // then a process once seen in the launched table must still be there,
  // with its handle, at the end of the run, and no second copy of it may
  // have been started.
  virtual bool LaunchedProcessesKeepRunning() const { return false; }

  // Waits until every process the add-in launched has ended (the target
  // program ends at once, or after its --linger), so that the next pass
  // finds the same every time.
  void AwaitLaunchedExits() const;
};

// The scope host of the events tests with what the scenarios add to it: the
// file locator in the rack and the data objects of business components.
class FaultHost : public ScopeHostTest, public ScenarioStage {
 public:
  static velmora_scenario::Scenario HostScenario();
  FaultHost();
  void TestBody() override {}

  void Start() override { SetUp(); }
  void Stop() override;
  CHostCallLog& CallLog() const override { return *log; }
  const CVelmoraObj& AddIn() const override { return *addin; }
  ATL::CComPtr<CHostOptionsNode> HooksNode() const override { return hooks; }
  ATL::CComPtr<CHostOptionsNode> AlwaysNode() const override { return always; }
  ATL::CComPtr<CHostOptionsNode> TreeRoot() const override { return root; }
  HRESULT SettlingUpdate() override { return Update(); }
  HRESULT SettlingLaunchPass() override { return startup->StartIteration(data); }
  HRESULT SettlingOutOfScopeUpdate() override;
  HRESULT DeliverDuringEvent(RunEvent event) override;
  void BeforeSettlingLaunchPass() override;
  bool LaunchedProcessesKeepRunning() const override { return keepLaunchedRunning; }

  // Makes `component` a business component's data object: FILES_LIST with
  // `file`, DESC_LIST 1.
  void MakeComponent(const OLECHAR* file);

  ATL::CComPtr<CHostFileLocator> locator = &host.Locator();
  ATL::CComPtr<CHostDataObj> component;
  // Set by a scenario whose launched processes keep running (targets that
  // linger): Stop ends those in the launched table.
  bool keepLaunchedRunning = false;
};

struct ScenarioStep {
  std::string event;
  EventContext context;
  std::function<HRESULT(ScenarioStage&)> play;
  // What the host changes before the event, outside the fault's count.
  std::function<void(ScenarioStage&)> prepare = nullptr;
};

struct FaultScenario {
  std::string name;
  // A fresh stage for each run, not started yet.
  std::function<std::unique_ptr<ScenarioStage>()> stage;
  std::vector<ScenarioStep> steps;
  // In the operator new campaign: every allocation of the scenario's events
  // failed in turn costs a run each, thousands for the larger scenarios, so
  // that campaign takes the smaller ones, which still cover every kind of
  // event.
  bool everyCppAllocation = false;
};

// The scenarios: those of the events and add-in tests, as the host plays
// them, then the host program's examples.
const std::vector<FaultScenario>& Scenarios();
// The host program's examples (examples/*.json), each played on the host
// that program builds for it (example_scenarios.cpp).
std::vector<FaultScenario> ExampleScenarios();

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

// A second run event delivered from inside the host call counted `index`.
struct ReentryPlan {
  size_t index;
  RunEvent event;
};

struct RunPlan {
  std::optional<HostFaultPlan> host;
  std::optional<ReentryPlan> reentry;
#ifndef _WIN32
  std::optional<PlatformFaultPlan> platform;
  // The n-th allocation (from 0) of the platform's BSTR/SAFEARRAY functions,
  // or of operator new, fails; counted only while an event runs.
  std::optional<ULONG> platformAllocation;
  std::optional<ULONG> cppAllocation;
#endif
};

// What a run leaves once the settling events have played: the option tree,
// one line per value ("TestOptions/Hooks/x.exe: bbHook = I4 1", sorted, for
// the host matches entries by name, not by place), and the launched table,
// one line per application ("path|folder|arguments|children: handle").
struct EndState {
  std::vector<std::string> tree;
  std::vector<std::string> launched;
  // After the out-of-scope update: the tree as above, and the names the
  // configurator holds as created, each half's, case-blind and sorted.
  std::vector<std::string> outOfScopeTree;
  std::vector<std::string> createdHooks;
  std::vector<std::string> createdAlways;
};

// A process seen running in the launched table after some event.
struct SeenProcess {
  std::string app;  // as in EndState::launched, without the handle
  DWORD processId;
  std::string event;
};

struct RunOutcome {
  std::vector<HRESULT> results;  // one per step
  size_t hostCalls = 0;
  // The step during which the planned fault (of whatever kind) was met.
  std::optional<size_t> faultStep;
  // The step during which the planned re-entry came, and what the event
  // delivered then answered.
  std::optional<size_t> reentryStep;
  std::optional<HRESULT> reentryResult;
  std::optional<CHostCall> faultedCall;
#ifndef _WIN32
  std::vector<platform_testing::FaultedCall> platformCalls;
  ULONG platformAllocations = 0;
  ULONG cppAllocations = 0;
#endif
  EndState end;
  std::vector<SeenProcess> seen;  // each process once, when first seen
  // The launched table's processes at the end, by id, and on Linux the
  // target processes then running as children of this program.
  std::vector<std::pair<std::string, DWORD>> endProcesses;
  std::optional<std::vector<DWORD>> liveTargets;
};

// The kernel handles of a whole campaign: counted when made (after the
// baseline, which makes the system's first uses), compared at the end. On
// Linux every run is checked alone as well (PlayScenario); under Wine a count
// costs thousands of calls into Wine's server, so the runs are counted alone
// only when the campaign left handles open: each run noted is played again,
// its handles counted around it, and the failure names the runs that leaked.
class CampaignHandleCheck {
 public:
  // A run the campaign played, by the name its trace gives it.
  void Note(std::string run, const RunPlan& plan) { m_runs.emplace_back(std::move(run), plan); }
  testing::AssertionResult NoneLeaked(const FaultScenario& scenario) const;

 private:
  velmora_test::HandleLeakCheck m_handles;
  std::vector<std::pair<std::string, RunPlan>> m_runs;
};

// One run; its invariants are checked as GoogleTest failures under the
// caller's SCOPED_TRACE.
RunOutcome PlayScenario(const FaultScenario& scenario, const RunPlan& plan);

// The scenario without a fault, twice: the second run is the one returned
// (the first makes what is made once per process, the host's own name, ...),
// and the host's calls must not differ between the two.
RunOutcome PlayBaseline(const FaultScenario& scenario);

// The steps before the faulted one give what they gave without a fault; the
// faulted step gives what `expected` says.
void CheckResults(const FaultScenario& scenario, const RunOutcome& baseline, const RunOutcome& run,
                  const std::function<Expectation(const ScenarioStep&)>& expected, HRESULT injected);

// What the add-in documents as beyond its reach, by the fault that was met.
struct Excuses {
  // A process whose exit code cannot be read counts as exited: it is let
  // go, and its application started again.
  bool exitCodeUnread = false;
  // The commit's read of "all"/"bbHook" answered with a value of another
  // type than the tree holds: the commit writes back what it was answered,
  // whatever its type.
  bool commitReadAnsweredFalsely = false;
};

// The run converged: its end state is the fault-free run's (the tree's
// reset entries aside), and where the stage keeps its processes running,
// every process seen running is still in the table with its handle and no
// application was started twice. The option tree is not compared, and
// false returned, when the fault was met where the add-in documents that
// the scope stays short until the host acts again: a business component's
// replay that failed (its files are not in scope), or the hand-over of the
// rack (a node that was not opened).
bool CheckConverged(const FaultScenario& scenario, const RunOutcome& baseline, const RunOutcome& run,
                    const Excuses& excuses = {});

// How a result reads in a failure message.
std::string HresultText(HRESULT hr);

}  // namespace velmora_faults

#endif  // VELMORA_TESTS_FAULTS_FAULT_HARNESS_H
