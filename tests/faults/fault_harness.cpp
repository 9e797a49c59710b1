#include "tests/faults/fault_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <set>

#ifndef _WIN32
#include <dirent.h>
#include <unistd.h>
#endif

#include "host/host_text.h"
#include "host/object_counter.h"
#include "host/variants.h"
#include "launch/app_details.h"
#include "tests/events/run_options.h"
#include "tests/faults/allocation_hooks.h"
#include "tests/platform/support/target_session.h"
#include "tests/support/handle_leak_check.h"
#include "tests/support/hresult.h"
#include "host/scenario_host.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComVariant;

namespace velmora_faults {
namespace {

using velmora_test::kExplorerHooked;
using velmora_test::kExplorerUnhooked;
using velmora_test::kHostChildrenHooked;
using velmora_test::kHostChildrenUnhooked;
using velmora_test::kListedIgnored;
using velmora_test::kListedUsed;
using velmora_test::kModeAll;
using velmora_test::kModeChosen;
using velmora_test::kModeNone;

const char kAlwaysPath[] = "TestOptions/HooksMgr/DllInjector/ALWAYS";
// The value the commit reads and writes back, as the end state's lines begin.
const char kCommittedValue[] = "TestOptions/Hooks/all: bbHook = ";

// The target program exits at once when no TargetSession waits for it, so
// a run that launches it leaves nothing running behind.
WideString QuotedTarget() { return OLESTR("\"") + velmora_test::TargetProgramPath() + OLESTR("\""); }

HostAppRow CommandRow(const WideString& command, LONG launch) {
  return {.app = command.c_str(), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = launch, .children = 0};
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
// update found and rewrote (in the ALWAYS half, at least one of the
// rewrite's writes got through).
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
    bool written = false;
    for (const CHostCall& call : stage.CallLog().CallsOf(kAlwaysPath, {HostOperation::SetNodeValue})) {
      if (call.entry && SameNameNoCase(*call.entry, name) && SUCCEEDED(call.hr)) written = true;
    }
    EXPECT_TRUE(written) << "a saved ALWAYS copy of an entry no write of the rewrite got through to: " << name;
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

// The option tree below `node`, one line per value.
void TreeLines(const CHostOptionsNode& node, std::vector<std::string>& lines) {
  for (const std::string& name : node.ValueNames()) {
    const WideString wide = Utf16(name);
    lines.push_back(node.Path() + ": " + name + " = " + HostVariantText(node.PeekValue(wide.c_str())));
  }
  for (const std::string& name : node.ChildNames()) {
    const CComPtr<CHostOptionsNode> child = node.Child(Utf16(name).c_str());
    if (child) {
      lines.push_back(child->Path());  // an entry with no values is an entry all the same
      TreeLines(*child, lines);
    }
  }
}

std::string AppKey(const CAppDetails& app) {
  return HostUtf8(app.m_strPath) + "|" + HostUtf8(app.m_strWorkingDir) + "|" + HostUtf8(app.m_strArgs) + "|" +
         (app.m_bChildProcesses ? "children" : "no children");
}

bool StillRunning(HANDLE process) { return process && ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

// Notes every process of the launched table that runs now and was not seen
// before.
void NoteRunning(const ScenarioStage& stage, const std::string& event, RunOutcome& outcome) {
  for (const LaunchedAppTable::View& entry : stage.AddIn().LaunchedApps().Entries()) {
    if (!StillRunning(entry.process)) continue;
    const DWORD id = ::GetProcessId(entry.process);
    const bool known = std::any_of(outcome.seen.begin(), outcome.seen.end(),
                                   [&](const SeenProcess& seen) { return seen.processId == id; });
    if (!known) outcome.seen.push_back({AppKey(*entry.app), id, event});
  }
}

#ifndef _WIN32
// The target programs running now as children of this program (the layer
// starts every process as a child): what the add-in started and did not
// lose sight of must be all there is. A zombie has ended.
std::vector<DWORD> LiveTargets() {
  std::vector<DWORD> targets;
  DIR* proc = opendir("/proc");
  if (!proc) return targets;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(proc)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string path = std::string("/proc/") + entry->d_name + "/stat";
    FILE* stat = std::fopen(path.c_str(), "r");
    if (!stat) continue;
    int pid = 0;
    char name[64] = {};
    char state = '?';
    int parent = 0;
    const int read = std::fscanf(stat, "%d (%63[^)]) %c %d", &pid, name, &state, &parent);
    std::fclose(stat);
    if (read != 4 || parent != self || state == 'Z' || state == 'X') continue;
    // The kernel keeps 15 characters of the name.
    if (std::string(name).rfind("velmora_target", 0) != 0) continue;
    targets.push_back(static_cast<DWORD>(pid));
  }
  closedir(proc);
  std::sort(targets.begin(), targets.end());
  return targets;
}
#endif

// Whether the entry holds exactly the values a reset leaves: the add-in's
// "no opinion", which the host treats as no entry at all.
bool IsResetEntry(const CHostOptionsNode& entry, const std::vector<const char*>& minusOne,
                  const std::vector<const char*>& one) {
  const std::vector<std::string> names = entry.ValueNames();
  if (names.size() != minusOne.size() + one.size() || !entry.ChildNames().empty()) return false;
  auto holds = [&](const char* name, LONG value) {
    const CComVariant v = entry.PeekValue(Utf16(name).c_str());
    return v.vt == VT_I4 && v.lVal == value;
  };
  for (const char* name : minusOne) {
    if (!holds(name, -1)) return false;
  }
  for (const char* name : one) {
    if (!holds(name, 1)) return false;
  }
  return true;
}

// An entry the add-in created and has reset since is as good as none: a
// run that never created it (its creation failed, or a fault kept a process
// out of an earlier scope) ends with nothing where the fault-free run ends
// with a reset entry, or the other way round. Their lines go.
void DropResetEntries(const ScenarioStage& stage, std::vector<std::string>& lines) {
  struct Half {
    CComPtr<CHostOptionsNode> node;
    std::vector<const char*> minusOne;
    std::vector<const char*> one;
  };
  const Half halves[] = {
      {stage.HooksNode(),
       {"bbHook", "GetMessageHook", "WndProcHook", "ChildProc_bbHook", "ChildProc_GetMessageHook",
        "ChildProc_WndProcHook"},
       {}},
      {stage.AlwaysNode(), {"Enabled", "ChildProcesses"}, {"UseDefault"}},
  };
  for (const Half& half : halves) {
    if (!half.node) continue;
    for (const std::string& name : half.node->ChildNames()) {
      const CComPtr<CHostOptionsNode> entry = half.node->Child(Utf16(name).c_str());
      if (!entry || !IsResetEntry(*entry, half.minusOne, half.one)) continue;
      const std::string path = entry->Path();
      lines.erase(std::remove_if(lines.begin(), lines.end(),
                                 [&](const std::string& line) {
                                   return line == path || line.rfind(path + ": ", 0) == 0;
                                 }),
                  lines.end());
    }
  }
}

// The option tree below the root, one line per value, without the entries
// the add-in created and has reset since; sorted.
std::vector<std::string> TreeState(const ScenarioStage& stage) {
  std::vector<std::string> lines;
  const CComPtr<CHostOptionsNode> root = stage.TreeRoot();
  if (root) {
    lines.push_back(root->Path());
    TreeLines(*root, lines);
  }
  DropResetEntries(stage, lines);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The names recorded as created, as a set without regard to case: whether
// the add-in knows an entry, not how often or in which capitals.
template <class Names>
std::vector<std::string> CaseBlindSet(const Names& names) {
  std::vector<std::string> set;
  for (const CComBSTR& name : names) {
    std::string text = HostUtf8(name.m_str ? name.m_str : OLESTR(""));
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    set.push_back(text);
  }
  std::sort(set.begin(), set.end());
  set.erase(std::unique(set.begin(), set.end()), set.end());
  return set;
}

// Runs one settling event; what it answers is checked by the caller.
HRESULT PlaySettling(const char* what, const std::function<HRESULT()>& play) {
  try {
    return play();
  } catch (...) {
    ADD_FAILURE() << what << " let an exception out of the add-in";
    return E_UNEXPECTED;
  }
}

// The settling events, played without a fault and outside every count, and
// the end state they leave.
void Settle(ScenarioStage& stage, RunOutcome& outcome) {
  const bool tracked = stage.LaunchedProcessesKeepRunning();
  HRESULT hr = PlaySettling("the settling update", [&] { return stage.SettlingUpdate(); });
  EXPECT_TRUE(SUCCEEDED(hr)) << "the settling update gave " << HresultText(hr);
  if (tracked) NoteRunning(stage, "the settling update", outcome);
  stage.BeforeSettlingLaunchPass();
  hr = PlaySettling("the settling launch pass", [&] { return stage.SettlingLaunchPass(); });
  (void)hr;  // a launch that fails now fails in the fault-free run too: the end state compares it
  if (tracked) NoteRunning(stage, "the settling launch pass", outcome);

  outcome.end.tree = TreeState(stage);
  for (const LaunchedAppTable::View& entry : stage.AddIn().LaunchedApps().Entries()) {
    outcome.end.launched.push_back(AppKey(*entry.app) + (entry.process ? ": handle" : ": no handle"));
    if (tracked && entry.process) outcome.endProcesses.push_back({AppKey(*entry.app), ::GetProcessId(entry.process)});
  }
#ifndef _WIN32
  if (tracked) outcome.liveTargets = LiveTargets();
#endif

  // Every process out of the scope: what a fault left unrecorded (an entry
  // written and not known, a user's copy lost) shows now, where a settling
  // update that keeps the same scope would write it over again.
  hr = PlaySettling("the out-of-scope update", [&] { return stage.SettlingOutOfScopeUpdate(); });
  EXPECT_TRUE(SUCCEEDED(hr)) << "the out-of-scope update gave " << HresultText(hr);
  outcome.end.outOfScopeTree = TreeState(stage);
  const CHookConfigurator& configurator = stage.AddIn().HookConfigurator();
  outcome.end.createdHooks = CaseBlindSet(configurator.CreatedHooksEntries());
  outcome.end.createdAlways = CaseBlindSet(configurator.CreatedAlwaysEntries());
}

}  // namespace

velmora_scenario::Scenario FaultHost::HostScenario() {
  velmora_scenario::Scenario scenario = ScopeScenario();
  scenario.rack[velmora_scenario::kRackFileLocator] = static_cast<uint32_t>(velmora_scenario::RackAnswer::Right);
  return scenario;
}

FaultHost::FaultHost() : ScopeHostTest(HostScenario()) {}

void FaultHost::Stop() {
  if (keepLaunchedRunning) {
    // The add-in never stops what it launched; the harness ends the
    // targets in the table (a minute's linger each) before the add-in lets
    // go of their handles.
    for (const LaunchedAppTable::View& entry : AddIn().LaunchedApps().Entries()) {
      if (entry.process) (void)::TerminateProcess(entry.process, 0);  // one that has ended already is as good
    }
    AwaitLaunchedExits();
  }
  TearDown();
}

HRESULT FaultHost::SettlingOutOfScopeUpdate() {
  data->SetItem(OLESTR("RUN_OPT"), HostI4(kModeNone));
  return Update();
}

HRESULT FaultHost::DeliverDuringEvent(RunEvent event) {
  CComPtr<IUnknown> unknown;
  const HRESULT hr = addin.QueryInterface(unknown.Receive());
  if (FAILED(hr)) return hr;
  return DeliverRunEvent(unknown, event, data);
}

void FaultHost::BeforeSettlingLaunchPass() {
  if (!keepLaunchedRunning) AwaitLaunchedExits();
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
         h.SetRunOptions(kModeChosen, kHostChildrenHooked, kExplorerHooked, kListedUsed);
         h.SetRows({{.app = nullptr, .file = OLESTR("C:\\Tools\\tool.exe"), .dir = nullptr, .args = nullptr,
                     .launch = 0, .children = 1},
                    {.app = OLESTR("notepad"), .file = nullptr, .dir = nullptr, .args = nullptr,
                     .launch = 0, .children = 0}});
         h.locator->MapPath(OLESTR("C:\\Tools\\tool.exe"), OLESTR("C:\\Located\\tool.exe"));
         (void)h.manager->AddAddIn(OLESTR("Web"));
         (void)h.manager->AddAddIn(OLESTR("ActiveX"));
       },
       {{"UpdateDataObject", EventContext::Update, update}, {"UpdateDataObject", EventContext::Update, update}}},

      {"scope update in mode 1, then mode 2",
       [](FaultHost& h) { h.SetRunOptions(kModeAll); },
       {{"UpdateDataObject", EventContext::Update, update},
        {"UpdateDataObject", EventContext::Update, update,
         [](FaultHost& h) {
           h.SetRunOptions(kModeChosen, kHostChildrenUnhooked);
           h.SetRows({{.app = OLESTR("b.exe"), .file = nullptr, .dir = nullptr, .args = nullptr,
                       .launch = 0, .children = 1}});
         }}}},

      {"PostLoad registers the launcher and updates the scope",
       [](FaultHost& h) {
         h.RegisterLauncherClass();
         h.SetRunOptions(kModeChosen, kHostChildrenUnhooked);
         h.SetRows({{.app = OLESTR("tool.exe"), .file = nullptr, .dir = nullptr, .args = nullptr,
                     .launch = 0, .children = 0}});
       },
       {{"PostLoad", EventContext::PostLoad, [](FaultHost& h) { return h.startup->PostLoad(h.data); }}},
       true},

      {"one business component, the only application in scope",
       [](FaultHost& h) {
         h.SetRunOptions(kModeChosen, kHostChildrenUnhooked, kExplorerUnhooked, kListedIgnored);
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
         h.SetRunOptions(kModeChosen, kHostChildrenUnhooked);
         // Options held as strings leave the host and Explorer out: only the
         // listed application is in scope.
         h.data->SetItem(OLESTR("OV_DSC_OPT"), HostBstr(OLESTR("1")));
         h.data->SetItem(OLESTR("EXPL_DSC_OPT"), HostBstr(OLESTR("1")));
         h.SetRows({{.app = OLESTR("tool.exe"), .file = nullptr, .dir = nullptr, .args = nullptr,
                     .launch = 0, .children = 0}});
       },
       {{"UpdateDataObject", EventContext::Update, update},
        {"SetRack(null)", EventContext::Attach, [](FaultHost& h) { return h.addin->SetRack(nullptr); }},
        {"SetRack", EventContext::Attach, [](FaultHost& h) { return h.addin->SetRack(h.rack); }},
        {"UpdateDataObject", EventContext::Update, update}}},

      {"a command launched by StartIteration, looked at again by StartReplay",
       [](FaultHost& h) {
         h.SetRunOptions(kModeChosen, kHostChildrenUnhooked);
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
         h.SetRunOptions(kModeChosen, kHostChildrenUnhooked);
         h.SetRows({{.app = nullptr, .file = velmora_test::TargetProgramPath().c_str(), .dir = nullptr, .args = nullptr,
                     .launch = 1, .children = 0}});
       },
       {{"StartIteration", EventContext::ReportedLaunchPass,
         [](FaultHost& h) { return h.startup->StartIteration(h.data); }},
        {"StartRecord", EventContext::QuietLaunchPass, [](FaultHost& h) { return h.startup->StartRecord(h.data); },
         [](FaultHost& h) {
           h.AwaitLaunchedExits();
           h.SetRows({{.app = nullptr, .file = velmora_test::TargetProgramPath().c_str(), .dir = nullptr,
                       .args = nullptr, .launch = 0, .children = 0}});
         }}},
       true},

      {"two commands launched by StartRecord, still running at StartIteration",
       [](FaultHost& h) {
         // Two applications (their command lines differ) whose targets run a
         // minute, longer than any run, and so run on from pass to pass.
         h.keepLaunchedRunning = true;
         h.SetRows({CommandRow(QuotedTarget() + OLESTR(" --linger 60"), 1),
                    CommandRow(QuotedTarget() + OLESTR(" --linger 59"), 1)});
         h.SetRunOptions(kModeChosen, kHostChildrenUnhooked);
       },
       {{"StartRecord", EventContext::QuietLaunchPass, [](FaultHost& h) { return h.startup->StartRecord(h.data); }},
        {"StartIteration", EventContext::ReportedLaunchPass,
         [](FaultHost& h) { return h.startup->StartIteration(h.data); }}},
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
#ifndef _WIN32
  // On Linux the layer's own count is cheap: every run is checked alone.
  // Under Wine a count tries every slot of the handle table, thousands of
  // calls into Wine's server: there the campaigns check once around all
  // their runs (CampaignHandleCheck), so that a handle one run leaks still
  // shows.
  const velmora_test::HandleLeakCheck handles;
#endif
  {
    std::unique_ptr<ScenarioStage> stage = scenario.stage();
#ifndef _WIN32
    // Targets an earlier run left behind are not this run's.
    std::vector<DWORD> targetsBefore;
    if (stage->LaunchedProcessesKeepRunning()) targetsBefore = LiveTargets();
#endif
    stage->Start();
    if (testing::Test::HasFatalFailure()) return outcome;
    CHostCallLog& log = stage->CallLog();
    log.StartCounting();
    if (plan.host) log.PlanFault(plan.host->index, plan.host->fault);
    // The step in progress, for the re-entry to say where it came.
    size_t current = 0;
    if (plan.reentry) {
      ScenarioStage* const played = stage.get();
      const RunEvent event = plan.reentry->event;
      log.PlanReentry(plan.reentry->index, [played, event, &current, &outcome] {
        HRESULT hr = E_UNEXPECTED;
        try {
          hr = played->DeliverDuringEvent(event);
        } catch (...) {
          ADD_FAILURE() << RunEventName(event) << ", delivered during another event, let an exception out of the add-in";
        }
        outcome.reentryStep = current;
        outcome.reentryResult = hr;
      });
    }
#ifndef _WIN32
    platform_testing::StartCountingCalls();
    if (plan.platform) platform_testing::PlanCallFault(plan.platform->index, plan.platform->fault);
#endif
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
      const ScenarioStep& step = scenario.steps[i];
      current = i;
      if (step.prepare) step.prepare(*stage);
      const bool metBefore = FaultMet(*stage);
      HRESULT hr = E_UNEXPECTED;
#ifndef _WIN32
      // The plan's index is the scenario's: each step counts from 0, so the
      // step is told the index within it, and no step but the one that
      // reaches it fails.
      auto withinStep = [](const std::optional<ULONG>& planned, ULONG before) -> LONG {
        return planned && *planned >= before ? static_cast<LONG>(*planned - before) : -1;
      };
      platform_testing::StartCountingAllocations(withinStep(plan.platformAllocation, outcome.platformAllocations));
      StartCountingCppAllocations(withinStep(plan.cppAllocation, outcome.cppAllocations));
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
      outcome.cppAllocations += cppAllocations;
      outcome.platformAllocations += platformAllocations;
#endif
      outcome.results.push_back(hr);
      if (!metBefore && FaultMet(*stage)) outcome.faultStep = i;
      if (stage->LaunchedProcessesKeepRunning()) NoteRunning(*stage, step.event, outcome);
    }
    outcome.hostCalls = log.CountedCalls();
    outcome.faultedCall = log.FaultedCall();
    log.StopCounting();
#ifndef _WIN32
    outcome.platformCalls = platform_testing::CountedCalls();
    platform_testing::StopCountingCalls();
#endif
    CheckBookkeeping(*stage);
    Settle(*stage, outcome);
#ifndef _WIN32
    if (outcome.liveTargets) {
      std::vector<DWORD> started;
      std::set_difference(outcome.liveTargets->begin(), outcome.liveTargets->end(), targetsBefore.begin(),
                          targetsBefore.end(), std::back_inserter(started));
      outcome.liveTargets = started;
    }
#endif
    CheckBookkeeping(*stage);
    stage->Stop();
  }
  EXPECT_EQ(liveAtStart, CHostObjectCounter::Live()) << "a host object the add-in took was not released";
#ifndef _WIN32
  EXPECT_TRUE(handles.NoneLeaked()) << "a kernel handle the add-in took was not closed";
#endif
  return outcome;
}

testing::AssertionResult CampaignHandleCheck::NoneLeaked(const FaultScenario& scenario) const {
  testing::AssertionResult whole = m_handles.NoneLeaked();
  // Nothing to look for when nothing was left open (or nothing counted).
  if (whole || m_handles.Before() < 0 || m_handles.Leaked() <= 0) return whole;
  // The runs are played the same way every time: each again, alone, until a
  // few have shown which leak.
  constexpr size_t kEnough = 5;
  std::string leaking;
  size_t found = 0;
  for (const auto& [run, plan] : m_runs) {
    SCOPED_TRACE(run + ", played again to find the handle it left open");
    const velmora_test::HandleLeakCheck alone;
    (void)PlayScenario(scenario, plan);
    const testing::AssertionResult result = alone.NoneLeaked();
    if (result) continue;
    leaking += "\n  " + run + ": " + result.message();
    if (++found == kEnough) break;
  }
  if (found == 0) leaking = "\n  no run leaks when played alone";
  return whole << "; the runs that leak:" << leaking;
}

RunOutcome PlayBaseline(const FaultScenario& scenario) {
  SCOPED_TRACE(scenario.name + ", without a fault");
  const RunOutcome first = PlayScenario(scenario, {});
  RunOutcome second = PlayScenario(scenario, {});
  EXPECT_EQ(first.hostCalls, second.hostCalls) << "the scenario's host calls vary from run to run";
  return second;
}

namespace {

// The lines of `expected` the run lacks and those it has in their place.
std::string Difference(const std::vector<std::string>& expected, const std::vector<std::string>& actual) {
  std::vector<std::string> missing;
  std::vector<std::string> extra;
  std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
  std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  std::string text;
  for (const std::string& line : missing) text += "\n  without the fault: " + line;
  for (const std::string& line : extra) text += "\n  after the fault:   " + line;
  return text;
}

}  // namespace

namespace {

void ExpectKnows(const std::vector<std::string>& expected, const std::vector<std::string>& created,
                 const char* half) {
  std::vector<std::string> unknown;
  std::set_difference(expected.begin(), expected.end(), created.begin(), created.end(), std::back_inserter(unknown));
  std::string names;
  for (const std::string& name : unknown) names += " " + name;
  EXPECT_TRUE(unknown.empty()) << "entries the fault-free run recorded as created under " << half
                               << ", which this run does not know as its own:" << names;
}

}  // namespace

bool CheckConverged(const FaultScenario& scenario, const RunOutcome& baseline, const RunOutcome& run,
                    const Excuses& excuses) {
  const std::optional<EventContext> faulted =
      run.faultStep ? std::optional<EventContext>(scenario.steps[*run.faultStep].context) : std::nullopt;
  // A component whose files were refused with a failure is not in scope
  // until the host replays it: the host was told, and the settling events
  // replay no component.
  const bool componentRefused = faulted == EventContext::BCReplay && FAILED(run.results[*run.faultStep]);
  // The configurator opens its two nodes when the host hands over the rack;
  // a lookup that fails then leaves it without that node, and the scope
  // unwritten, until the host hands the rack over again.
  const bool nodesUnopened = faulted == EventContext::Attach;
  const bool compareTree = !componentRefused && !nodesUnopened;
  if (compareTree) {
    // The commit writes back what the host answered, whatever its type:
    // where the host answered falsely, that line is not compared.
    auto compared = [&](std::vector<std::string> lines) {
      if (!excuses.commitReadAnsweredFalsely) return lines;
      auto isCommitted = [](const std::string& line) { return line.rfind(kCommittedValue, 0) == 0; };
      lines.erase(std::remove_if(lines.begin(), lines.end(), isCommitted), lines.end());
      return lines;
    };
    const std::vector<std::string> expected = compared(baseline.end.tree);
    const std::vector<std::string> tree = compared(run.end.tree);
    EXPECT_TRUE(expected == tree) << "the option tree after the settling events is not the fault-free one:"
                                  << Difference(expected, tree);
    const std::vector<std::string> expectedOut = compared(baseline.end.outOfScopeTree);
    const std::vector<std::string> treeOut = compared(run.end.outOfScopeTree);
    EXPECT_TRUE(expectedOut == treeOut)
        << "the option tree once every process left the scope is not the fault-free one:"
        << Difference(expectedOut, treeOut);
    // Every entry the fault-free run knows as its own, this run knows too:
    // one it does not know, it took for the user's own (the fault left it
    // written and unrecorded) and restores as such for good. A run may know
    // more: a failed lookup names a file's process otherwise, a failed
    // option read takes the option's default, and the entry so created is
    // recorded, and reset, as it should be (the tree above shows it reset).
    ExpectKnows(baseline.end.createdHooks, run.end.createdHooks, "Hooks");
    ExpectKnows(baseline.end.createdAlways, run.end.createdAlways, "ALWAYS");
  }
  const bool exitCodeUnread = excuses.exitCodeUnread;
  std::vector<std::string> expectedLaunched = baseline.end.launched;
  std::vector<std::string> launched = run.end.launched;
  std::sort(expectedLaunched.begin(), expectedLaunched.end());
  std::sort(launched.begin(), launched.end());
  EXPECT_TRUE(expectedLaunched == launched)
      << "the launched table after the settling events is not the fault-free one:"
      << Difference(expectedLaunched, launched);

  // Where processes keep running: each one seen is still in the table, as
  // the same application, with its handle; so no second copy was started.
  std::set<DWORD> kept;
  for (const auto& entry : run.endProcesses) kept.insert(entry.second);
  for (const SeenProcess& seen : run.seen) {
    const bool inTable = std::any_of(run.endProcesses.begin(), run.endProcesses.end(), [&](const auto& entry) {
      return entry.second == seen.processId && entry.first == seen.app;
    });
    // Where the live targets are known, one that has ended was not lost.
    const bool ended = run.liveTargets && std::find(run.liveTargets->begin(), run.liveTargets->end(),
                                                    seen.processId) == run.liveTargets->end();
    if (inTable || exitCodeUnread || ended) continue;
    ADD_FAILURE() << "process " << seen.processId << " of " << seen.app << ", running since " << seen.event
                  << ", is no longer in the launched table"
                  << (std::any_of(run.endProcesses.begin(), run.endProcesses.end(),
                                  [&](const auto& entry) { return entry.first == seen.app; })
                          ? ", and a second copy of it was started"
                          : "");
  }
  if (run.liveTargets) {
    for (DWORD live : *run.liveTargets) {
      const bool letGoOnPurpose = exitCodeUnread && std::any_of(run.seen.begin(), run.seen.end(), [&](const SeenProcess& seen) {
                                    return seen.processId == live;
                                  });
      EXPECT_TRUE(kept.count(live) || letGoOnPurpose)
          << "target process " << live << " runs, started by the add-in, but the launched table does not hold it";
    }
  }
  return compareTree;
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
