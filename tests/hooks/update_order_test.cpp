// The order effects across updates: what the revert replays, in which order,
// and what every entry the configurator created ends as.
#include "tests/hooks/hook_tree.h"
#include "tests/support/hresult.h"

using ATL::CComPtr;

namespace {

const OLECHAR* const kHookValues[] = {OLESTR("bbHook"),           OLESTR("GetMessageHook"),
                                      OLESTR("WndProcHook"),      OLESTR("ChildProc_bbHook"),
                                      OLESTR("ChildProc_GetMessageHook"), OLESTR("ChildProc_WndProcHook")};

class UpdateOrderTest : public HookConfiguratorTest {
 protected:
  // One update as the hook scope drives it: revert, the processes, commit.
  void Update(const std::vector<CAppDetails>& apps) {
    EXPECT_HR(S_OK, config->RevertPrevious());
    // The update drops both results, as the hook scope does; what they
    // wrote is what the tests look at.
    for (const CAppDetails& app : apps) (void)config->AddProcess(app);
    (void)config->Commit();
  }

  void ExpectReset(const OLECHAR* name) {
    for (const OLECHAR* value : kHookValues) EXPECT_EQ("I4 -1", ValueOf(tree->hooks, name, value));
    EXPECT_EQ("I4 -1", ValueOf(tree->always, name, OLESTR("Enabled")));
    EXPECT_EQ("I4 1", ValueOf(tree->always, name, OLESTR("UseDefault")));
    EXPECT_EQ("I4 -1", ValueOf(tree->always, name, OLESTR("ChildProcesses")));
  }
};

TEST_F(UpdateOrderTest, CreatedEntriesAreResetAtEveryLaterUpdate) {
  Update({App(OLESTR("tool.exe"), true, true)});
  Update({});
  ExpectReset(OLESTR("tool.exe"));
  tree->log->Clear();
  Update({});
  // Created lists only grow: the reset is written again, at level 3.
  EXPECT_EQ(9u, tree->log->Calls({HostOperation::SetNodeValue}).size()) << tree->log->Dump();
  for (const CHostCall& call : tree->log->Calls({HostOperation::SetNodeValue})) EXPECT_EQ(3, *call.level);
  ExpectReset(OLESTR("tool.exe"));
}

TEST_F(UpdateOrderTest, ProcessInScopeTwiceInARowIsReplayedThenReset) {
  Update({App(OLESTR("tool.exe"), true, false)});
  // Second update: the reset writes -1, then AddProcess finds the entries,
  // saves flags read as set (-1), and rewrites them from the app.
  Update({App(OLESTR("tool.exe"), true, false)});
  EXPECT_EQ("I4 0", ValueOf(tree->hooks, OLESTR("tool.exe"), OLESTR("ChildProc_bbHook")));
  ASSERT_EQ(1u, config->SavedHooksEntries().size());
  EXPECT_TRUE(config->SavedHooksEntries()[0].m_bChildProcesses);

  // Third update: the replays write 1 everywhere, and only after them the
  // resets write -1.
  tree->log->Clear();
  EXPECT_HR(S_OK, config->RevertPrevious());
  std::vector<std::string> values;
  for (const CHostCall& call : tree->log->CallsOf(kHooksPath, {HostOperation::SetNodeValue})) {
    if (*call.valueName == "ChildProc_bbHook") values.push_back(HostVariantText(*call.value));
  }
  EXPECT_EQ((std::vector<std::string>{"I4 1", "I4 -1"}), values);
  ExpectReset(OLESTR("tool.exe"));
}

TEST_F(UpdateOrderTest, NewProcessAddedTwiceInOneUpdate) {
  // Once per loaded add-in, say: the second call finds the entries just
  // created, saves what the first wrote and rewrites them.
  Update({App(OLESTR("iexplore.exe"), true, true), App(OLESTR("iexplore.exe"), true, true)});
  EXPECT_EQ(1u, config->CreatedHooksEntries().size());
  EXPECT_EQ(1u, config->SavedHooksEntries().size());
  EXPECT_EQ(1u, config->SavedAlwaysEntries().size());
  Update({});
  ExpectReset(OLESTR("iexplore.exe"));
}

// The host may drop an entry the add-in created (a user restoring the
// defaults); the next update creates it again. However often that happens,
// the name is recorded once and a later update resets the entry once: one
// copy per round would grow the lists, and the resets, for as long as the
// host runs. (Found by the soak run.)
struct DroppedEntryCase {
  const char* label;
  bool dropHooks;
  bool dropAlways;
  const OLECHAR* againAs;  // the process name of the updates that follow
  // Names are recorded by their exact text: a name in other capitals is a
  // second record, and the substitute host, blind to case, gets the one
  // entry reset twice.
  size_t recorded;
};

void PrintTo(const DroppedEntryCase& c, std::ostream* os) { *os << c.label; }

class DroppedEntryTest : public UpdateOrderTest, public testing::WithParamInterface<DroppedEntryCase> {};

TEST_P(DroppedEntryTest, RecreatedEntryIsRecordedAndResetOnce) {
  const DroppedEntryCase& c = GetParam();
  Update({App(OLESTR("tool.exe"), true, true)});
  for (int round = 0; round < 3; ++round) {
    if (c.dropHooks) {
      ASSERT_TRUE(tree->hooks->RemoveChild(OLESTR("tool.exe")));
    }
    if (c.dropAlways) {
      ASSERT_TRUE(tree->always->RemoveChild(OLESTR("tool.exe")));
    }
    Update({App(c.againAs, true, true)});
  }
  EXPECT_EQ(c.recorded, config->CreatedHooksEntries().size());
  EXPECT_EQ(c.recorded, config->CreatedAlwaysEntries().size());

  tree->log->Clear();
  Update({});
  // Six hook values and two ALWAYS values are reset to -1, once each per
  // record; replays of saved copies write flags, never -1.
  size_t resets = 0;
  for (const CHostCall& call : tree->log->Calls({HostOperation::SetNodeValue})) {
    if (HostVariantText(*call.value) == "I4 -1") ++resets;
  }
  EXPECT_EQ(8u * c.recorded, resets) << tree->log->Dump();
  ExpectReset(OLESTR("tool.exe"));
}

INSTANTIATE_TEST_SUITE_P(Table, DroppedEntryTest,
                         testing::Values(DroppedEntryCase{"both entries dropped", true, true, OLESTR("tool.exe"), 1},
                                         DroppedEntryCase{"Hooks entry dropped", true, false, OLESTR("tool.exe"), 1},
                                         DroppedEntryCase{"ALWAYS entry dropped", false, true, OLESTR("tool.exe"), 1},
                                         DroppedEntryCase{"both dropped, named again in capitals", true, true,
                                                          OLESTR("TOOL.EXE"), 2}));

// A creation the host refuses takes its record back, from the list and from
// its index alike: the next update that creates the entry records it, and
// every one after resets it. Many names, so that the index is deep.
WideString AppName(int i) {
  const std::string digits = std::to_string(i);
  return OLESTR("app") + WideString(digits.begin(), digits.end()) + OLESTR(".exe");
}

TEST_F(UpdateOrderTest, RefusedCreationIsNotRecordedAndTheNextOneIs) {
  std::vector<CAppDetails> many;
  for (int i = 0; i < 40; ++i) many.push_back(App(AppName(i).c_str(), true, true));
  tree->hooks->FailOperation(HostOperation::AddNode, E_ACCESSDENIED);
  tree->always->FailOperation(HostOperation::AddNode, E_ACCESSDENIED);
  Update(many);
  EXPECT_TRUE(config->CreatedHooksEntries().empty());
  EXPECT_TRUE(config->CreatedAlwaysEntries().empty());
  tree->hooks->ClearFailures();
  tree->always->ClearFailures();
  Update(many);
  EXPECT_EQ(40u, config->CreatedHooksEntries().size());
  EXPECT_EQ(40u, config->CreatedAlwaysEntries().size());
  Update({});
  for (int i = 0; i < 40; i += 13) ExpectReset(AppName(i).c_str());
}

// A dropped entry whose re-creation the host refuses was recorded already,
// so the refusal takes no record back: taking back the last record made,
// whoever made it, would drop another entry's, and no update would reset
// that entry again.
struct RefusedRecreationCase {
  const char* label;
  bool hooksNode;  // else the ALWAYS node refuses
};

void PrintTo(const RefusedRecreationCase& c, std::ostream* os) { *os << c.label; }

class RefusedRecreationTest : public UpdateOrderTest, public testing::WithParamInterface<RefusedRecreationCase> {};

TEST_P(RefusedRecreationTest, KeepsEveryOtherRecord) {
  const bool hooksNode = GetParam().hooksNode;
  const CComPtr<CHostOptionsNode>& node = hooksNode ? tree->hooks : tree->always;
  const std::vector<CAppDetails> apps = {App(OLESTR("tool.exe"), true, true), App(OLESTR("other.exe"), true, true)};
  Update(apps);
  ASSERT_TRUE(node->RemoveChild(OLESTR("tool.exe")));
  node->FailOperation(HostOperation::AddNode, E_ACCESSDENIED);
  Update(apps);
  node->ClearFailures();
  const CCreatedEntryNames::NameList& created =
      hooksNode ? config->CreatedHooksEntries() : config->CreatedAlwaysEntries();
  std::vector<WideString> names;
  for (const ATL::CComBSTR& name : created) names.emplace_back(name.m_str);
  EXPECT_EQ((std::vector<WideString>{OLESTR("tool.exe"), OLESTR("other.exe")}), names);
  Update({});
  ExpectReset(OLESTR("other.exe"));
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedRecreationTest,
                         testing::Values(RefusedRecreationCase{"Hooks entry", true},
                                         RefusedRecreationCase{"ALWAYS entry", false}));

TEST_F(UpdateOrderTest, SavedAlwaysEntriesRestoreTheEarliestCopySavedHooksTheLatest) {
  CComPtr<CHostOptionsNode> hooksEntry = tree->hooks->AddChild(OLESTR("tool.exe"));
  hooksEntry->PutValue(OLESTR("bbHook"), HostI4(0));
  CComPtr<CHostOptionsNode> alwaysEntry = tree->always->AddChild(OLESTR("tool.exe"));
  alwaysEntry->PutValue(OLESTR("Enabled"), HostI4(0));

  // The first add saves hook flag 0 and writes 1; the second saves the 1.
  Update({App(OLESTR("tool.exe"), true, false), App(OLESTR("tool.exe"), true, false)});
  ASSERT_EQ(2u, config->SavedAlwaysEntries().size());
  EXPECT_TRUE(config->SavedAlwaysEntries()[0].m_bHook) << "inserted at the front";
  EXPECT_FALSE(config->SavedAlwaysEntries()[1].m_bHook);
  ASSERT_EQ(2u, config->SavedHooksEntries().size());
  EXPECT_FALSE(config->SavedHooksEntries()[0].m_bHook) << "appended at the back";

  tree->log->Clear();
  EXPECT_HR(S_OK, config->RevertPrevious());
  // Both lists replay front to back: ALWAYS ends at its state before the
  // add-in, Hooks at the latest copy.
  EXPECT_EQ("I4 0", ValueOf(tree->always, OLESTR("tool.exe"), OLESTR("Enabled")));
  EXPECT_EQ("I4 1", ValueOf(tree->hooks, OLESTR("tool.exe"), OLESTR("bbHook")));
  EXPECT_TRUE(config->CreatedHooksEntries().empty());
}

// A host whose tree tells case apart holds a name and its spelling in other
// capitals as two entries (a failed lookup names the file in lower case):
// the add-in created both, and both end reset once out of scope.
TEST_F(UpdateOrderTest, NamesInOtherCapitalsAreTwoEntriesForATreeThatTellsCaseApart) {
  tree->hooks->MatchChildNamesExactly();
  tree->always->MatchChildNamesExactly();
  Update({App(OLESTR("ViewIt.exe"), true, true)});
  Update({App(OLESTR("viewit.exe"), true, true)});
  Update({});
  ExpectReset(OLESTR("ViewIt.exe"));
  ExpectReset(OLESTR("viewit.exe"));
}

TEST_F(UpdateOrderTest, RevertWithoutNodesEmptiesTheSavedListsAndWritesNothing) {
  tree->hooks->AddChild(OLESTR("tool.exe"));
  tree->always->AddChild(OLESTR("tool.exe"));
  Update({App(OLESTR("tool.exe"), true, true), App(OLESTR("new.exe"), true, true)});
  ASSERT_EQ(1u, config->SavedAlwaysEntries().size());
  ASSERT_HR(S_OK, config->Attach(nullptr));
  tree->log->Clear();
  EXPECT_HR(S_OK, config->RevertPrevious());
  EXPECT_TRUE(tree->log->All().empty()) << tree->log->Dump();
  EXPECT_TRUE(config->SavedHooksEntries().empty());
  EXPECT_TRUE(config->SavedAlwaysEntries().empty());
  EXPECT_EQ(1u, config->CreatedHooksEntries().size()) << "created names are kept for the next attach";
}

TEST_F(UpdateOrderTest, RevertResetsOnlyTheNodeThatIsHeld) {
  Update({App(OLESTR("tool.exe"), true, true)});
  tree->root->RemoveChild(OLESTR("Hooks"));
  ASSERT_HR(S_OK, config->Attach(tree->rack));
  ASSERT_FALSE(config->HasHooksNode());
  tree->log->Clear();
  EXPECT_HR(S_OK, config->RevertPrevious());
  EXPECT_TRUE(tree->log->CallsOf(kHooksPath).empty());
  EXPECT_EQ(3u, tree->log->CallsOf(kAlwaysPath, {HostOperation::SetNodeValue}).size());
}

}  // namespace
