// The configurator re-entered: from inside each of its calls into the host,
// in turn, the host runs a whole update of its own (a revert and two
// processes), and the call then answers as it would, or, for the calls that
// create an entry (AddNode, GetNode), fails. The add-in
// object refuses run events that arrive during another one's work, so this
// cannot come from the add-in's own events; the configurator keeps its books
// all the same, whoever drives it: no record is lost or taken back for
// another, no list is walked while it is emptied, and fault-free updates
// afterwards (everything in scope, then out of it twice) leave every entry
// the add-in made reset. (The user's own entry is not checked: an update
// that runs between the save of its copy and its rewrite gives the copy
// back before the rewrite, and only the refusal at the add-in's interface
// keeps that from happening.)
#include <string>
#include <vector>

#include "host/host_text.h"
#include "tests/hooks/hook_tree.h"
#include "tests/support/hresult.h"

using ATL::CComPtr;

namespace {

const OLECHAR kUsers[] = OLESTR("user.exe");

struct Value {
  const OLECHAR* name;
  const char* users;  // the user's value
  const char* reset;  // what a reset leaves
};

const Value kHooksValues[] = {
    {OLESTR("bbHook"), "I4 0", "I4 -1"},           {OLESTR("GetMessageHook"), "I4 0", "I4 -1"},
    {OLESTR("WndProcHook"), "I4 0", "I4 -1"},      {OLESTR("ChildProc_bbHook"), "I4 1", "I4 -1"},
    {OLESTR("ChildProc_GetMessageHook"), "I4 1", "I4 -1"}, {OLESTR("ChildProc_WndProcHook"), "I4 1", "I4 -1"},
};
const Value kAlwaysValues[] = {
    {OLESTR("Enabled"), "I4 0", "I4 -1"},
    {OLESTR("UseDefault"), "I4 1", "I4 1"},
    {OLESTR("ChildProcesses"), "I4 1", "I4 -1"},
};

void AddUsersEntry(HookTree& tree) {
  for (const Value& value : kHooksValues) {
    tree.hooks->AddChild(kUsers)->PutValue(value.name, HostI4(value.users[3] == '1' ? 1 : 0));
  }
  for (const Value& value : kAlwaysValues) {
    tree.always->AddChild(kUsers)->PutValue(value.name, HostI4(value.users[3] == '1' ? 1 : 0));
  }
}

void PlayUpdate(CHookConfigurator& config, const std::vector<CAppDetails>& apps) {
  (void)config.RevertPrevious();  // the update drops every configurator result
  for (const CAppDetails& app : apps) (void)config.AddProcess(app);
}

void ExpectReset(CHostOptionsNode* node, const OLECHAR* entry, const Value* values, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const std::string found = ValueOf(node, entry, values[i].name);
    if (found != "missing") {
      EXPECT_EQ(values[i].reset, found) << HostUtf8(entry) << ": " << HostUtf8(values[i].name);
    }
  }
}

// The user's entry in the tree, and a configurator that has played an
// update before the one a test re-enters. The configurator goes first.
struct Stage {
  explicit Stage(const std::vector<CAppDetails>& before) {
    AddUsersEntry(tree);
    EXPECT_HR(S_OK, config.Attach(tree.rack));
    PlayUpdate(config, before);
  }
  HookTree tree;
  CHookConfigurator config;
};

TEST(HookConfiguratorReentry, AnUpdateInsideEveryHostCallLosesNothing) {
  // The update before: the user's entry saved, tool.exe created. The one
  // re-entered restores and resets those, and creates fresh.exe; the host's
  // own creates other.exe and finds tool.exe.
  const std::vector<CAppDetails> before = {App(kUsers, true, false), App(OLESTR("tool.exe"), true, true)};
  const std::vector<CAppDetails> outer = {App(kUsers, true, false), App(OLESTR("tool.exe"), true, true),
                                          App(OLESTR("fresh.exe"), true, true)};
  const std::vector<CAppDetails> inner = {App(OLESTR("other.exe"), true, true), App(OLESTR("tool.exe"), true, true)};
  // The outer update's calls, as a run without a re-entry counts them.
  std::vector<HostOperation> operations;
  {
    Stage stage(before);
    stage.tree.log->StartCounting();
    PlayUpdate(stage.config, outer);
    operations = stage.tree.log->CountedOperations();
    stage.tree.log->StopCounting();
  }
  ASSERT_FALSE(operations.empty());
  for (size_t k = 0; k < operations.size(); ++k) {
    const bool creates = operations[k] == HostOperation::AddNode || operations[k] == HostOperation::GetNode;
    for (const bool failAfter : {false, true}) {
      if (failAfter && !creates) continue;
      SCOPED_TRACE("an update inside call " + std::to_string(k) + (failAfter ? ", which then fails" : ""));
      Stage stage(before);
      HookTree& tree = stage.tree;
      CHookConfigurator& config = stage.config;
      tree.log->StartCounting();
      tree.log->PlanReentry(k, [&] { PlayUpdate(config, inner); });
      if (failAfter) tree.log->PlanFault(k, {HostFaultKind::Fail, E_FAIL});
      PlayUpdate(config, outer);
      ASSERT_TRUE(tree.log->ReentryMet());
      tree.log->StopCounting();

      PlayUpdate(config, {App(kUsers, true, true), App(OLESTR("tool.exe"), true, true),
                          App(OLESTR("fresh.exe"), true, true), App(OLESTR("other.exe"), true, true)});
      PlayUpdate(config, {});
      PlayUpdate(config, {});
      for (const OLECHAR* entry : {OLESTR("tool.exe"), OLESTR("fresh.exe"), OLESTR("other.exe")}) {
        ExpectReset(tree.hooks, entry, kHooksValues, sizeof kHooksValues / sizeof kHooksValues[0]);
        ExpectReset(tree.always, entry, kAlwaysValues, sizeof kAlwaysValues / sizeof kAlwaysValues[0]);
      }
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
