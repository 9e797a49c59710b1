#include "tests/faults/fault_harness.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "host/host_text.h"
#include "host/object_counter.h"
#include "host/variants.h"
#include "launch/app_details.h"
#include "tests/faults/allocation_hooks.h"
#include "tests/platform/support/target_session.h"
#include "tests/support/handle_leak_check.h"
#include "tests/support/hresult.h"

namespace velmora_faults {
namespace {

const char kAlwaysPath[] = "TestOptions/HooksMgr/DllInjector/ALWAYS";

// The target program exits at once when no TargetSession waits for it, so
// a run that launches it leaves nothing running behind.
WideString QuotedTarget() { return OLESTR("\"") + velmora_test::TargetProgramPath() + OLESTR("\""); }

HostAppRow CommandRow(const WideString& command, LONG launch) {
  return {command.c_str(), nullptr, nullptr, nullptr, launch, 0};
}

// Process names are ASCII in these scenarios; the tree ignores case.
bool SameNameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Whether the planned fault, of whatever kind, has been met.
bool FaultMet(const ScenarioStage& stage) {
  if (stage.CallLog().FaultMet()) return true;
#ifndef _WIN32
  if (platform_testing::CallFaultMet()) return true;
#endif
  return false;
}

// The configurator's lists against the option tree: a name recorded as
// created is a child the tree holds; a saved copy is of an entry the
// update found and rewrote (in the ALWAYS half, the rewrite's last write
// is the one that counts, and it got through).
void CheckBookkeeping(const ScenarioStage& stage) {
  const CHookConfigurator& configurator = stage.AddIn().HookConfigurator();
  const CComPtr<CHostOptionsNode> hooks = stage.HooksNode();
  const CComPtr<CHostOptionsNode> always = stage.AlwaysNode();
  for (const CComBSTR& name : configurator.CreatedHooksEntries()) {
    EXPECT_TRUE(hooks && hooks->Child(name)) << "recorded as created under Hooks, not in the tree: "
                                             << HostUtf8(name.m_str);
  }
  for (const CComBSTR& name : configurator.CreatedAlwaysEntries()) {
    EXPECT_TRUE(always && always->Child(name)) << "recorded as created under ALWAYS, not in the tree: "
                                               << HostUtf8(name.m_str);
  }
  for (const CAppDetails& saved : configurator.SavedHooksEntries()) {
    EXPECT_TRUE(hooks && hooks->Child(saved.m_strProcessName.c_str()))
        << "a saved Hooks copy of an entry the tree does not hold: " << HostUtf8(saved.m_strProcessName);
  }
  for (const CAppDetails& saved : configurator.SavedAlwaysEntries()) {
    const std::string name = HostUtf8(saved.m_strProcessName);
    std::optional<HRESULT> lastRewrite;
    for (const CHostCall& call : stage.CallLog().CallsOf(kAlwaysPath, {HostOperation::SetNodeValue})) {
      if (call.entry && SameNameNoCase(*call.entry, name) && call.valueName && *call.valueName == "ChildProcesses") {
        lastRewrite = call.hr;
      }
    }
    EXPECT_TRUE(lastRewrite && SUCCEEDED(*lastRewrite))
        << "a saved ALWAYS copy of an entry whose rewrite did not get through: " << name;
  }
}

// On Linux every process name is looked up in the search folders, case
// ignored, by reading each folder whole: with the machine's PATH that is
// nearly all of a run's time, thousands of times over. The scenarios name
// no program found through PATH, so it is cut down to this program's
// folder, once.
void KeepSearchFoldersSmall() {
#ifndef _WIN32
  static const bool done = [] {
    const std::string folder = platform_testing::LinuxPathOf(velmora_test::TargetProgramFolder().c_str());
    return setenv("PATH", folder.c_str(), 1) == 0;
  }();
  (void)done;  // a PATH left as it was only makes the runs slower
#endif
}

}  // namespace

FaultHost::FaultHost() {
  locator = CHostFileLocator::Create(log);
  rack->PutObject(OLESTR("RACK_FILE_LOCATOR"), static_cast<IFileLocator*>(locator));
}

void FaultHost::MakeComponent(const OLECHAR* file) {
  component = CHostDataObj::Create(log);
  EXPECT_HR(S_OK, component->SetList(OLESTR("FILES_LIST"), {HostBstr(file)}));
  EXPECT_HR(S_OK, component->SetList(OLESTR("DESC_LIST"), {HostI4(1)}));
}

void ScenarioStage::AwaitLaunchedExits() const {
  for (const LaunchedAppTable::View& entry : AddIn().LaunchedApps().Entries()) {
    if (entry.process) {
      EXPECT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(entry.process, velmora_test::kTargetTimeoutMilliseconds));
    }
  }
}

std::string HresultText(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(hr));
  return buffer;
}

namespace {

// The scenarios of the tests, written against the scope host.
struct ScopeStep {
  const char* event;
  EventContext context;
  std::function<HRESULT(FaultHost&)> play;
  std::function<void(FaultHost&)> prepare = nullptr;
};

struct ScopeScenario {
  std::string name;
  std::function<void(FaultHost&)> arrange;
  std::vector<ScopeStep> steps;
  bool everyCppAllocation = false;
};

FaultScenario FromScope(const ScopeScenario& scope) {
  FaultScenario scenario;
  scenario.name = scope.name;
  std::function<void(FaultHost&)> arrange = scope.arrange;
  scenario.stage = [arrange]() -> std::unique_ptr<ScenarioStage> {
    auto host = std::make_unique<FaultHost>();
    arrange(*host);
    return host;
  };
  for (const ScopeStep& step : scope.steps) {
    std::function<HRESULT(FaultHost&)> play = step.play;
    std::function<void(FaultHost&)> prepare = step.prepare;
    ScenarioStep converted{step.event, step.context,
                           [play](ScenarioStage& stage) { return play(static_cast<FaultHost&>(stage)); }};
    if (prepare) converted.prepare = [prepare](ScenarioStage& stage) { prepare(static_cast<FaultHost&>(stage)); };
    scenario.steps.push_back(std::move(converted));
  }
  scenario.everyCppAllocation = scope.everyCppAllocation;
  return scenario;
}

const std::vector<ScopeScenario>& ScopeScenarios() {
  auto update = [](FaultHost& h) { return h.Update(); };
  static const std::vector<ScopeScenario> scenarios = {
      {"scope update in mode 2, twice, with the add-in list, a file and a command",
       [](FaultHost& h) {
         h.SetRunOptions(2, 1, 1, 1);
         h.SetRows({{nullptr, OLESTR("C:\\Tools\\tool.exe"), nullptr, nullptr, 0, 1},
                    {OLESTR("notepad"), nullptr, nullptr, nullptr, 0, 0}});
         h.locator->MapPath(OLESTR("C:\\Tools\\tool.exe"), OLESTR("C:\\Located\\tool.exe"));
         (void)h.manager->AddAddIn(OLESTR("Web"));
         (void)h.manager->AddAddIn(OLESTR("ActiveX"));
       },
       {{"UpdateDataObject", EventContext::Update, update}, {"UpdateDataObject", EventContext::Update, update}}},

      {"scope update in mode 1, then mode 2",
       [](FaultHost& h) { h.SetRunOptions(1); },
       {{"UpdateDataObject", EventContext::Update, update},
        {"UpdateDataObject", EventContext::Update, update,
         [](FaultHost& h) {
           h.SetRunOptions(2, 0);
           h.SetRows({{OLESTR("b.exe"), nullptr, nullptr, nullptr, 0, 1}});
         }}}},

      {"PostLoad registers the launcher and updates the scope",
       [](FaultHost& h) {
         h.RegisterLauncherClass();
         h.SetRunOptions(2, 0);
         h.SetRows({{OLESTR("tool.exe"), nullptr, nullptr, nullptr, 0, 0}});
       },
       {{"PostLoad", EventContext::PostLoad, [](FaultHost& h) { return h.startup->PostLoad(h.data); }}},
       true},

      {"one business component, the only application in scope",
       [](FaultHost& h) {
         h.SetRunOptions(2, 0, 0, 0);
         h.data->SetItem(OLESTR("OV_DSC_OPT"), HostBstr(OLESTR("1")));
         h.data->SetItem(OLESTR("EXPL_DSC_OPT"), HostBstr(OLESTR("1")));
       },
       {{"StartBPTRun", EventContext::FlagOnly, [](FaultHost& h) { return h.startup->StartBPTRun(h.data); }},
        {"StartBCReplay", EventContext::BCReplay, [](FaultHost& h) { return h.bc->StartBCReplay(h.component); },
         [](FaultHost& h) { h.MakeComponent(OLESTR("bc_one.exe")); }},
        {"UpdateDataObject", EventContext::Update, update}},
       true},

      {"the rack taken away and handed back between updates",
       [](FaultHost& h) {
         h.SetRunOptions(2, 0);
         // Options held as strings leave the host and Explorer out: only the
         // listed application is in scope.
         h.data->SetItem(OLESTR("OV_DSC_OPT"), HostBstr(OLESTR("1")));
         h.data->SetItem(OLESTR("EXPL_DSC_OPT"), HostBstr(OLESTR("1")));
         h.SetRows({{OLESTR("tool.exe"), nullptr, nullptr, nullptr, 0, 0}});
       },
       {{"UpdateDataObject", EventContext::Update, update},
        {"SetRack(null)", EventContext::Attach, [](FaultHost& h) { return h.addin->SetRack(nullptr); }},
        {"SetRack", EventContext::Attach, [](FaultHost& h) { return h.addin->SetRack(h.rack); }},
        {"UpdateDataObject", EventContext::Update, update}}},

      {"a command launched by StartIteration, looked at again by StartReplay",
       [](FaultHost& h) {
         h.SetRunOptions(2, 0);
         h.SetRows({CommandRow(QuotedTarget(), 1)});
       },
       {{"StartIteration", EventContext::ReportedLaunchPass,
         [](FaultHost& h) { return h.startup->StartIteration(h.data); }},
        {"StartReplay", EventContext::QuietLaunchPass, [](FaultHost& h) { return h.startup->StartReplay(h.data); },
         [](FaultHost& h) {
           h.AwaitLaunchedExits();
           h.SetRows({CommandRow(QuotedTarget(), 0)});
         }}},
       true},

      {"a program file launched through the shell by StartIteration, then StartRecord",
       [](FaultHost& h) {
         h.SetRunOptions(2, 0);
         h.SetRows({{nullptr, velmora_test::TargetProgramPath().c_str(), nullptr, nullptr, 1, 0}});
       },
       {{"StartIteration", EventContext::ReportedLaunchPass,
         [](FaultHost& h) { return h.startup->StartIteration(h.data); }},
        {"StartRecord", EventContext::QuietLaunchPass, [](FaultHost& h) { return h.startup->StartRecord(h.data); },
         [](FaultHost& h) {
           h.AwaitLaunchedExits();
           h.SetRows({{nullptr, velmora_test::TargetProgramPath().c_str(), nullptr, nullptr, 0, 0}});
         }}},
       true},
  };
  return scenarios;
}

}  // namespace

const std::vector<FaultScenario>& Scenarios() {
  static const std::vector<FaultScenario> scenarios = [] {
    std::vector<FaultScenario> all;
    for (const ScopeScenario& scope : ScopeScenarios()) all.push_back(FromScope(scope));
    for (FaultScenario& example : ExampleScenarios()) all.push_back(std::move(example));
    return all;
  }();
  return scenarios;
}

RunOutcome PlayScenario(const FaultScenario& scenario, const RunPlan& plan) {
  KeepSearchFoldersSmall();
#ifndef _WIN32
  // The layer keeps what tests may take (debug lines, shell requests) in
  // queues whose blocks come and go every so many entries: emptied, every
  // run allocates the same.
  platform_testing::ClearDebugOutput();
  (void)platform_testing::TakeShellExecuteRequests();
#endif
  RunOutcome outcome;
  const LONG liveAtStart = CHostObjectCounter::Live();
  const velmora_test::HandleLeakCheck handles;
  {
    std::unique_ptr<ScenarioStage> stage = scenario.stage();
    stage->Start();
    if (testing::Test::HasFatalFailure()) return outcome;
    CHostCallLog& log = stage->CallLog();
    log.StartCounting();
    if (plan.host) log.PlanFault(plan.host->index, plan.host->fault);
#ifndef _WIN32
    platform_testing::StartCountingCalls();
    if (plan.platform) platform_testing::PlanCallFault(plan.platform->index, plan.platform->fault);
#endif
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
      const ScenarioStep& step = scenario.steps[i];
      if (step.prepare) step.prepare(*stage);
      const bool metBefore = FaultMet(*stage);
      HRESULT hr = E_UNEXPECTED;
#ifndef _WIN32
      platform_testing::StartCountingAllocations(plan.platformAllocation ? static_cast<LONG>(*plan.platformAllocation)
                                                                          : -1);
      StartCountingCppAllocations(plan.cppAllocation ? static_cast<LONG>(*plan.cppAllocation) : -1);
#endif
      try {
        hr = step.play(*stage);
      } catch (...) {
        ADD_FAILURE() << step.event << " let an exception out of the add-in";
      }
#ifndef _WIN32
      const ULONG cppAllocations = StopCountingCppAllocations();
      const ULONG platformAllocations = platform_testing::StopCountingAllocations();
      if (plan.cppAllocation && !outcome.faultStep && *plan.cppAllocation < outcome.cppAllocations + cppAllocations) {
        outcome.faultStep = i;
      }
      if (plan.platformAllocation && !outcome.faultStep &&
          *plan.platformAllocation < outcome.platformAllocations + platformAllocations) {
        outcome.faultStep = i;
      }
      // The counts go on from step to step: the plan's index is the
      // scenario's, not the step's.
      outcome.cppAllocations += cppAllocations;
      outcome.platformAllocations += platformAllocations;
#endif
      outcome.results.push_back(hr);
      if (!metBefore && FaultMet(*stage)) outcome.faultStep = i;
    }
    outcome.hostCalls = log.CountedCalls();
    outcome.faultedCall = log.FaultedCall();
    log.StopCounting();
#ifndef _WIN32
    outcome.platformCalls = platform_testing::CountedCalls();
    platform_testing::StopCountingCalls();
#endif
    CheckBookkeeping(*stage);
    stage->Stop();
  }
  EXPECT_EQ(liveAtStart, CHostObjectCounter::Live()) << "a host object the add-in took was not released";
  EXPECT_TRUE(handles.NoneLeaked()) << "a kernel handle the add-in took was not closed";
  return outcome;
}

RunOutcome PlayBaseline(const FaultScenario& scenario) {
  SCOPED_TRACE(scenario.name + ", without a fault");
  const RunOutcome first = PlayScenario(scenario, {});
  RunOutcome second = PlayScenario(scenario, {});
  EXPECT_EQ(first.hostCalls, second.hostCalls) << "the scenario's host calls vary from run to run";
  return second;
}

void CheckResults(const FaultScenario& scenario, const RunOutcome& baseline, const RunOutcome& run,
                  const std::function<Expectation(const ScenarioStep&)>& expected, HRESULT injected) {
  ASSERT_EQ(baseline.results.size(), run.results.size());
  for (size_t i = 0; i < run.results.size(); ++i) {
    const ScenarioStep& step = scenario.steps[i];
    if (!run.faultStep || i < *run.faultStep) {
      EXPECT_HR(baseline.results[i], run.results[i]) << step.event << " before the fault";
      continue;
    }
    if (i > *run.faultStep) break;  // what follows meets the state the fault left
    const Expectation expectation = expected(step);
    const std::string why = std::string(step.event) + ": " + expectation.why;
    switch (expectation.outcome) {
      case Outcome::Unchanged:
        EXPECT_HR(baseline.results[i], run.results[i]) << why;
        break;
      case Outcome::Injected:
        EXPECT_HR(injected, run.results[i]) << why;
        break;
      case Outcome::Fixed:
        EXPECT_HR(expectation.hr, run.results[i]) << why;
        break;
      case Outcome::AnyFailure:
        EXPECT_TRUE(FAILED(run.results[i])) << why << " (got " << HresultText(run.results[i]) << ")";
        break;
      case Outcome::UnchangedOrFailure:
        EXPECT_TRUE(run.results[i] == baseline.results[i] || FAILED(run.results[i]))
            << why << " (got " << HresultText(run.results[i]) << ")";
        break;
    }
  }
}

}  // namespace velmora_faults
