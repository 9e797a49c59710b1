// Rebuilding the hook scope on UpdateDataObject: one update on a fresh tree
// per scenario, with the host's answer, the tree writes in order, and for
// the failure rows what was left undone.
#include <algorithm>
#include <functional>
#include <vector>

#include "tests/events/run_options.h"
#include "tests/events/scope_host.h"
#include "tests/support/hresult.h"

namespace {

using velmora_test::kExplorerHooked;
using velmora_test::kExplorerUnhooked;
using velmora_test::kHostChildrenHooked;
using velmora_test::kHostChildrenUnhooked;
using velmora_test::kListedIgnored;
using velmora_test::kModeAll;
using velmora_test::kModeChosen;
using velmora_test::kOptionAbsent;

using Arrange = std::function<void(ScopeHostTest&)>;

struct Scenario {
  const char* name;
  Arrange arrange;
  HRESULT result;
  std::vector<std::string> calls;
};

// Printed by its fields: GoogleTest's fallback prints the raw bytes, padding included.
void PrintTo(const Scenario& scenario, std::ostream* os) {
  *os << scenario.name << " (" << scenario.calls.size() << " calls)";
}

// The host's executable, Explorer and no listed row: what every scope mode
// 2 update with the shipped options writes before its own rows.
const char kHostDefault[] = "add <host> hook 0 children 1";
const char kExplorerOff[] = "add explorer.exe hook 0 children 0";
const char kBrowser[] = "add iexplore.exe hook 1 children 1";

// Sets scope mode 2 with an empty user list; scenarios that build on it then change a single
// option, so their expected calls differ from the shipped defaults in one entry only.
void Chosen(ScopeHostTest& t) {
  t.SetRunOptions(kModeChosen);
  t.SetRows({});
}

// Each row runs on a fresh fixture through WritesTheScopeInOrder. Across the rows, the written
// order is: browser entries from the add-ins, then the host's executable, Explorer and the listed
// rows, then the "all" switch, then the commit.
const Scenario kScenarios[] = {
    {"ScopeAll", [](ScopeHostTest& t) { t.SetRunOptions(kModeAll); }, S_OK, {"all on", "commit"}},
    {"ScopeChosenWithShippedOptions", Chosen, S_OK, {kHostDefault, kExplorerOff, "all off", "commit"}},
    {"RestrictedRunModeTurnsAllIntoChosenAndExplorerOff",
     [](ScopeHostTest& t) {
       // Run mode 1 restricts the scope: mode "all" is written as chosen, and Explorer is written
       // unhooked even though its option asks for it hooked.
       t.runMode->Answer().mode = 1;
       t.SetRunOptions(kModeAll, kHostChildrenHooked, kExplorerHooked);
       t.SetRows({});
     },
     S_OK,
     {kHostDefault, kExplorerOff, "all off", "commit"}},
    {"ExplorerHookedWhenAskedAndNotRestricted",
     [](ScopeHostTest& t) {
       t.SetRunOptions(kModeChosen, kHostChildrenUnhooked, kExplorerHooked);
       t.SetRows({});
     },
     S_OK,
     {"add <host> hook 0 children 0", "add explorer.exe hook 1 children 1", "all off", "commit"}},
    {"RunModeOtherThanOneIsNotRestricted",
     [](ScopeHostTest& t) {
       // Only run mode 1 restricts, so mode 2 leaves scope "all" as it is.
       t.runMode->Answer().mode = 2;
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {"all on", "commit"}},
    {"RunModeProviderMissing",
     [](ScopeHostTest& t) {
       // With no run-mode provider registered, the update goes on unrestricted and still succeeds.
       t.runMode->Revoke();
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {"all on", "commit"}},
    {"RunModeProviderWithoutItsInterface",
     [](ScopeHostTest& t) {
       // A provider that would answer mode 1 but lacks its interface is not consulted, so nothing
       // is restricted.
       t.runMode->Answer().mode = 1;
       t.runMode->Answer().answersProvider = false;
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {"all on", "commit"}},
    {"RunModeProviderFailing",
     [](ScopeHostTest& t) {
       // A failing GetRunMode is not passed on: the scope stays unrestricted and the update
       // returns S_OK.
       t.runMode->Answer().mode = 1;
       t.runMode->Answer().getRunModeResult = E_FAIL;
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {"all on", "commit"}},
    {"RunModeClassFailsToCreate",
     [](ScopeHostTest& t) {
       // Even when the provider class cannot be created, the update result is S_OK.
       t.runMode->Factory().FailOperation(HostOperation::CreateInstance, E_OUTOFMEMORY);
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {"all on", "commit"}},
    {"ScopeModeZeroOnlyBrowserAndCommit",
     [](ScopeHostTest& t) {
       // Scope modes 0 and 3 write neither an "all" switch nor the host and Explorer entries, only
       // what the add-ins contribute, then the commit.
       t.manager->AddAddIn(OLESTR("Web"));
       t.SetRunOptions(0);
     },
     S_OK,
     {kBrowser, "commit"}},
    {"ScopeModeThreeOnlyBrowserAndCommit",
     [](ScopeHostTest& t) {
       t.manager->AddAddIn(OLESTR("Siebel"));
       t.SetRunOptions(3);
     },
     S_OK,
     {kBrowser, "commit"}},
    {"WebAndSiebelAddTheBrowserTwice",
     [](ScopeHostTest& t) {
       // Web and Siebel each add their own browser entry, with no merging of the duplicate;
       // ActiveX adds none.
       t.manager->AddAddIn(OLESTR("ActiveX"));
       t.manager->AddAddIn(OLESTR("Web"));
       t.manager->AddAddIn(OLESTR("Siebel"));
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {kBrowser, kBrowser, "all on", "commit"}},
    {"AddInNamesCompareIgnoringCaseButNotBlanks",
     [](ScopeHostTest& t) {
       // Names match ignoring case ("web", "SIEBEL"), but "Web " with a trailing blank and "Webb"
       // do not. That gives two browser entries here.
       t.manager->AddAddIn(OLESTR("web"));
       t.manager->AddAddIn(OLESTR("Web "));
       t.manager->AddAddIn(OLESTR("SIEBEL"));
       t.manager->AddAddIn(OLESTR("Webb"));
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {kBrowser, kBrowser, "all on", "commit"}},
    {"UnreadableAddInsAreSkipped",
     [](ScopeHostTest& t) {
       // A null element, one without the add-in interface, one whose name fails and one with a
       // null name are each skipped. Only Siebel yields an entry.
       t.manager->AddNullElement();
       t.manager->AddAddIn(OLESTR("Web"))->HideAddinObjectInterface();
       t.manager->AddAddIn(OLESTR("Web"))->FailOperation(HostOperation::GetAddInName, E_FAIL);
       t.manager->AddAddIn(OLESTR("Web"))->AnswerNullName();
       t.manager->AddAddIn(OLESTR("Siebel"));
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {kBrowser, "all on", "commit"}},
    {"AddInsWithLowerBoundOne",
     [](ScopeHostTest& t) {
       // Both add-ins are found when the array starts at index 1, so the walk follows the array's
       // own bounds.
       t.manager->AddAddIn(OLESTR("Web"));
       t.manager->AddAddIn(OLESTR("Siebel"));
       t.manager->AnswerGetAddIns(HostAddInArray::LowerBoundOne);
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {kBrowser, kBrowser, "all on", "commit"}},
    {"NoAddInManagerInTheRack",
     [](ScopeHostTest& t) {
       // Without an AddIn Manager in the rack, no browser entries are written, and the update
       // still commits.
       t.rack->PutObject(OLESTR("AddIn Manager"), nullptr);
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {"all on", "commit"}},
    {"AddInManagerFetchFails",
     [](ScopeHostTest& t) {
       // The fetch failure is swallowed: the registered Web add-in is never seen, yet the update
       // succeeds.
       t.manager->AddAddIn(OLESTR("Web"));
       t.rack->FailOperation(HostOperation::GetObject, E_ACCESSDENIED, HostFailTimes::Always,
                             OLESTR("AddIn Manager"));
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {"all on", "commit"}},
    {"GetAddInsFails",
     [](ScopeHostTest& t) {
       // A failing GetAddIns becomes the update's result, and nothing is written, not even the
       // commit.
       t.manager->FailOperation(HostOperation::GetAddIns, E_ACCESSDENIED);
       t.SetRunOptions(kModeAll);
     },
     E_ACCESSDENIED,
     {}},
    {"GetAddInsFailsWithAnArray",
     [](ScopeHostTest& t) {
       // A failure code that comes with an array still fails the update; the array's contents are
       // not used.
       t.manager->AddAddIn(OLESTR("Web"));
       t.manager->FailWithArray(E_UNEXPECTED);
       t.SetRunOptions(kModeAll);
     },
     E_UNEXPECTED,
     {}},
    {"GetAddInsGivesNoArray",
     [](ScopeHostTest& t) {
       // A successful call with no array ends the update at S_OK with no write at all.
       // GetAddInsWithoutArrayLeavesTheScopeReverted shows the resets of earlier entries.
       t.manager->AnswerGetAddIns(HostAddInArray::NoArray);
       t.SetRunOptions(kModeAll);
     },
     S_OK,
     {}},
    {"OwnChildrenOptionAbsentKeepsItsPreset",
     [](ScopeHostTest& t) {
       // An absent OV_DSC_OPT still writes the host's entry, with children at its preset 1.
       Chosen(t);
       t.SetRunOptions(kModeChosen, kOptionAbsent);
     },
     S_OK,
     {"add <host> hook 0 children 1", kExplorerOff, "all off", "commit"}},
    {"OwnChildrenOptionAsTextLeavesTheHostOut",
     [](ScopeHostTest& t) {
       // A text "1" is no integer. Unlike an absent option, it leaves the host's executable out
       // entirely.
       Chosen(t);
       t.data->SetItem(OLESTR("OV_DSC_OPT"), HostBstr(OLESTR("1")));
     },
     S_OK,
     {kExplorerOff, "all off", "commit"}},
    {"ExplorerOptionAbsentWritesItUnhooked",
     [](ScopeHostTest& t) {
       Chosen(t);
       t.SetRunOptions(kModeChosen, kHostChildrenHooked, kOptionAbsent);
     },
     S_OK,
     {kHostDefault, kExplorerOff, "all off", "commit"}},
    {"ListedApplications",
     [](ScopeHostTest& t) {
       // Command rows yield the program name from the command line (quoted path or first word)
       // with children 0, whatever their file and flag say. The directory-only row adds nothing.
       // File rows keep their children flag, and the launch flag does not affect the entry.
       t.SetRunOptions(kModeChosen);
       t.SetRows({{.app = OLESTR("tool.exe -x"), .file = nullptr, .dir = nullptr, .args = nullptr,
                   .launch = 0, .children = 1},
                  {.app = nullptr, .file = nullptr, .dir = OLESTR("C:\\dir"), .args = nullptr,
                   .launch = 1, .children = 1},
                  {.app = OLESTR("\"C:\\apps\\editor.exe\" a.txt"), .file = OLESTR("velmora_absent_doc.exe"),
                   .dir = nullptr, .args = nullptr, .launch = 0, .children = 1},
                  {.app = nullptr, .file = OLESTR("velmora_absent_one.exe"), .dir = nullptr, .args = OLESTR("-a"),
                   .launch = 0, .children = 1},
                  {.app = nullptr, .file = OLESTR("velmora_absent_two.exe"), .dir = nullptr, .args = nullptr,
                   .launch = 1, .children = 0}});
     },
     S_OK,
     {kHostDefault, kExplorerOff, "add tool.exe hook 1 children 0", "add editor.exe hook 1 children 0",
      "add velmora_absent_one.exe hook 1 children 1", "add velmora_absent_two.exe hook 1 children 0", "all off",
      "commit"}},
    {"ListedApplicationsOptionOff",
     [](ScopeHostTest& t) {
       // With the listed-applications option off, the rows are never read.
       t.SetRunOptions(kModeChosen, kHostChildrenHooked, kExplorerUnhooked, kListedIgnored);
       t.SetRows({{.app = OLESTR("tool.exe"), .file = nullptr, .dir = nullptr, .args = nullptr,
                   .launch = 1, .children = 1}});
     },
     S_OK,
     {kHostDefault, kExplorerOff, "all off", "commit"}},
    {"ListThatCannotLoadStopsBeforeTheSwitchAndCommit",
     [](ScopeHostTest& t) {
       t.SetRunOptions(kModeChosen);
       t.SetRows({{.app = OLESTR("tool.exe"), .file = nullptr, .dir = nullptr, .args = nullptr,
                   .launch = 1, .children = 1}});
       // Without DIRS_LIST the lists cannot load. The host and Explorer entries are already
       // written, but the update returns E_FAIL before the "all" switch and the commit.
       t.data->RemoveItem(OLESTR("DIRS_LIST"));
     },
     E_FAIL,
     {kHostDefault, kExplorerOff}},
};

class HookScopeScenario : public ScopeHostTest, public testing::WithParamInterface<Scenario> {};

TEST_P(HookScopeScenario, WritesTheScopeInOrder) {
  const Scenario& scenario = GetParam();
  scenario.arrange(*this);
  EXPECT_HR(scenario.result, Update());
  EXPECT_EQ(scenario.calls, ScopeCalls()) << log->Dump();
}

INSTANTIATE_TEST_SUITE_P(Updates, HookScopeScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });

class HookScopeTest : public ScopeHostTest {};

// One full update with a browser add-in, the host's executable, Explorer and one row. It checks
// the reads in order, the resulting tree, and the exact switch and commit writes.
TEST_F(HookScopeTest, OneUpdateAsTheHostSeesIt) {
  manager->AddAddIn(OLESTR("Web"));
  SetRunOptions(kModeChosen, kHostChildrenHooked, kExplorerHooked);
  SetRows({{.app = OLESTR("tool.exe"), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = 1, .children = 1}});
  ASSERT_HR(S_OK, Update());
  // Each file entry asks the rack for the host's file locator, which this
  // host does not keep.
  const char kLocator[] = "rack: GetObject(RACK_FILE_LOCATOR, IFileLocator) -> 0x80070057";
  // The provider is asked before anything is read, the add-ins before the
  // options, the options in the order of the writes they decide.
  EXPECT_EQ((std::vector<std::string>{
                "RunModeProvider class: CreateInstance(IRunModeComponent)", "RunModeProvider: GetRunMode()",
                "dataobj: GetItemByName(RUN_OPT)", "rack: GetObject(AddIn Manager, IAddInManager)",
                "AddIn Manager: GetAddIns()", "addin Web: get_Name()", kLocator, "dataobj: GetItemByName(OV_DSC_OPT)",
                kLocator, "dataobj: GetItemByName(EXPL_DSC_OPT)", kLocator, "dataobj: GetItemByName(SPECAPP_DSC_OPT)",
                "dataobj: GetItemByName(FILES_LIST)", "dataobj: GetItemByName(DIRS_LIST)",
                "dataobj: GetItemByName(ARGS_LIST)", "dataobj: GetItemByName(APPS_LIST)",
                "dataobj: GetItemByName(LNCH_LIST)", "dataobj: GetItemByName(DESC_LIST)"}),
            log->QualifiedTexts({HostOperation::CreateInstance, HostOperation::GetRunMode,
                                 HostOperation::GetItemByName, HostOperation::GetAddIns, HostOperation::GetAddInName,
                                 HostOperation::GetObject}))
      << log->Dump();
  // Each line is one node of the tree after the update: the "all" hooks are off in chosen mode,
  // the browser entry comes first, and the host's entry is disabled because its hook value is 0.
  EXPECT_EQ((std::vector<std::string>{"all GetMessageHook 0 WndProcHook 0",
                                      "iexplore.exe hook 1 children 1 enabled 1 childprocs 1",
                                      "<host> hook 0 children 1 enabled 0 childprocs 1",
                                      "explorer.exe hook 1 children 1 enabled 1 childprocs 1",
                                      "tool.exe hook 1 children 0 enabled 1 childprocs 0", "DEFAULT Enabled 0"}),
            Tree());
  // The switches and the commit, as the host receives them.
  EXPECT_EQ((std::vector<std::string>{"TestOptions/Hooks: SetNodeValue(all, GetMessageHook, I4 0, flag 1, level 3)",
                                      "TestOptions/Hooks: SetNodeValue(all, WndProcHook, I4 0, flag 1, level 3)",
                                      "TestOptions/HooksMgr/DllInjector/ALWAYS: SetNodeValue(DEFAULT, Enabled, I4 0, "
                                      "flag 1, level 3)",
                                      "TestOptions/Hooks: SetNodeValue(all, bbHook, I4 1, flag 0, level 3)"}),
            log->QualifiedTexts({HostOperation::SetNodeValue}));
}

// A null data object is rejected before any host call, so the log stays empty.
TEST_F(HookScopeTest, NullDataObjectTouchesNothing) {
  EXPECT_HR(E_INVALIDARG, Update(nullptr));
  EXPECT_EQ("", log->Dump()) << "not even the run-mode provider is created";
}

// The second update fails reading RUN_OPT once. Because earlier entries are only reset after that
// read succeeds, the tree is exactly as the first update left it.
TEST_F(HookScopeTest, UnreadableRunOptionLeavesThePreviousScope) {
  SetRunOptions(kModeChosen);
  SetRows({{.app = OLESTR("tool.exe"), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = 1, .children = 1}});
  ASSERT_HR(S_OK, Update());
  const std::vector<std::string> before = Tree();
  log->Clear();
  data->FailOperation(HostOperation::GetItemByName, E_ACCESSDENIED, HostFailTimes::Once, OLESTR("RUN_OPT"));
  EXPECT_HR(E_ACCESSDENIED, Update());
  EXPECT_EQ(before, Tree());
  EXPECT_EQ((std::vector<std::string>{}), log->Writes());
}

// After a good update, an array-less GetAddIns still resets every earlier entry in creation order.
// Nothing is re-added, so no process is left hooked.
TEST_F(HookScopeTest, GetAddInsWithoutArrayLeavesTheScopeReverted) {
  SetRunOptions(kModeChosen);
  SetRows({{.app = OLESTR("tool.exe"), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = 1, .children = 1}});
  ASSERT_HR(S_OK, Update());
  log->Clear();
  manager->AnswerGetAddIns(HostAddInArray::NoArray);
  EXPECT_HR(S_OK, Update());
  EXPECT_EQ((std::vector<std::string>{"reset <host>", "reset explorer.exe", "reset tool.exe"}), ScopeCalls());
  EXPECT_EQ((std::vector<std::string>{}), Hooked());
}

// Arrays that are not a list of interface pointers are not read a pointer
// at a time: nothing of them reaches the scope, and the update completes.
TEST_F(HookScopeTest, AddInArraysOfOtherShapesAreNotRead) {
  // VARIANT, BSTR and two-dimensional arrays are never read element by element: no add-in name is
  // asked for, and no browser entry appears.
  const HostAddInArray shapes[] = {HostAddInArray::Variants, HostAddInArray::Strings,
                                   HostAddInArray::TwoDimensional};
  manager->AddAddIn(OLESTR("Web"));
  manager->AddAddIn(OLESTR("Siebel"));
  SetRunOptions(kModeAll);
  for (HostAddInArray shape : shapes) {
    log->Clear();
    manager->AnswerGetAddIns(shape);
    EXPECT_HR(S_OK, Update());
    EXPECT_EQ((std::vector<std::string>{"all on", "commit"}), ScopeCalls()) << static_cast<int>(shape);
    EXPECT_EQ(0u, log->Count(HostOperation::GetAddInName));
  }
}

// The host's executable is located once per add-in object and rack: the
// program a process runs cannot change while it runs. The record is kept,
// the flags are each update's; a new rack brings a new file locator, and
// the executable is located again.
class HostExecutableRecordTest : public ScopeHostTest {
 public:
  // The rack answers the file-locator request, so the add-in can locate its host's executable,
  // which the base scenario does not allow.
  static velmora_scenario::Scenario WithLocator() {
    velmora_scenario::Scenario scenario = ScopeScenario();
    scenario.rack[velmora_scenario::kRackFileLocator] = static_cast<uint32_t>(velmora_scenario::RackAnswer::Right);
    return scenario;
  }
  HostExecutableRecordTest() : ScopeHostTest(WithLocator()) {}

  // This program's path, as the add-in asks the locator about it.
  static WideString HostPath() {
    // One element beyond the length passed keeps the buffer zero-terminated even if the path fills
    // all 1040 characters.
    std::vector<WCHAR> buffer(1041, 0);
    (void)GetModuleFileNameW(nullptr, buffer.data(), 1040);
    return WideString(buffer.data());
  }
  // Counts the locator's LocateFile calls whose entry is this program's path in UTF-8, so lookups
  // of other files are not counted.
  size_t HostLookups() const {
    const std::string path = HostUtf8(HostPath());
    size_t count = 0;
    for (const CHostCall& call : log->CallsOf("locator", {HostOperation::LocateFile})) count += call.entry == path;
    return count;
  }
};

TEST_F(HostExecutableRecordTest, LocatedOncePerRackWithEachUpdatesFlags) {
  // The locator moves the host's executable to a name of its own, which
  // the record keeps after the locator stops saying so.
  host.Locator().MapPath(HostPath().c_str(), OLESTR("C:\\velmora_elsewhere\\moved_host.exe"));
  // First update: the locator maps the host's path to moved_host.exe, so the entry takes that name
  // after exactly one lookup.
  SetRunOptions(kModeChosen, kHostChildrenHooked);
  SetRows({});
  ASSERT_HR(S_OK, Update());
  EXPECT_EQ((std::vector<std::string>{"add moved_host.exe hook 0 children 1", kExplorerOff, "all off", "commit"}),
            ScopeCalls());
  EXPECT_EQ(1u, HostLookups()) << log->Dump();

  // Once the mapping is removed, the kept record still names moved_host.exe. The entry is reset
  // and rewritten with this update's children flag, and no new lookup is made.
  host.Locator().UnmapPath(HostPath().c_str());
  SetRunOptions(kModeChosen, kHostChildrenUnhooked);
  log->Clear();
  ASSERT_HR(S_OK, Update());
  EXPECT_EQ((std::vector<std::string>{"reset moved_host.exe", "reset explorer.exe",
                                      "add moved_host.exe hook 0 children 0", kExplorerOff, "all off", "commit"}),
            ScopeCalls());
  EXPECT_EQ(0u, HostLookups()) << log->Dump();

  // The rack handed over again: located anew, and the locator's answer is now the path itself.
  ASSERT_HR(S_OK, addin->SetRack(rack));
  log->Clear();
  ASSERT_HR(S_OK, Update());
  const std::vector<std::string> third = ScopeCalls();
  EXPECT_NE(third.end(), std::find(third.begin(), third.end(), "add <host> hook 0 children 0")) << log->Dump();
  EXPECT_EQ(1u, HostLookups()) << log->Dump();
}

}  // namespace
