// The commit: "all"/"bbHook" read and written back unchanged, at level 3.
#include "tests/hooks/hook_tree.h"
#include "tests/support/hresult.h"

using ATL::CComPtr;
using ATL::CComVariant;

namespace {

// One table row: whether "all" exists, what "bbHook" holds under it, the result Commit must return
// and the exact writes the log must then hold.
struct CommitCase {
  const char* name;
  bool hasAll;
  CComVariant bbHook;  // VT_EMPTY: not stored
  HRESULT expected;
  std::vector<std::string> writes;
};

// Every expected write starts this way; each row appends the value's text, "flag 0" and "level 3".
const std::string kWrite = std::string(kHooksPath) + ": SetNodeValue(all, bbHook, ";

TEST_F(HookConfiguratorTest, CommitWritesBackWhatItRead) {
  const CommitCase cases[] = {
      {"bbHook 1", true, HostI4(1), S_OK, {kWrite + "I4 1, flag 0, level 3)"}},
      {"bbHook as a string is not converted", true, HostBstr(OLESTR("yes")), S_OK,
       {kWrite + "BSTR 'yes', flag 0, level 3)"}},
      {"all without bbHook", true, CComVariant(), CHostOptionsNode::kMissingValue, {}},
      {"no all", false, CComVariant(), CHostOptionsNode::kMissingNode, {}},
  };
  for (const CommitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row begins without "all", so no node or value from the row before carries over.
    tree->hooks->RemoveChild(OLESTR("all"));
    if (c.hasAll) {
      CComPtr<CHostOptionsNode> all = tree->hooks->AddChild(OLESTR("all"));
      if (c.bbHook.vt != VT_EMPTY) all->PutValue(OLESTR("bbHook"), c.bbHook);
    }
    // Cleared after the setup, so the compared writes are only those Commit makes.
    tree->log->Clear();
    EXPECT_HR(c.expected, config->Commit());
    EXPECT_EQ(c.writes, tree->log->Writes());
    // The value read back equals the one stored: a BSTR "yes" stays a BSTR and is not turned into
    // a number.
    if (c.bbHook.vt != VT_EMPTY) {
      EXPECT_EQ(HostVariantText(c.bbHook), ValueOf(tree->hooks, OLESTR("all"), OLESTR("bbHook")));
    }
  }
}

// A read that succeeds with nothing: written back, the empty value would
// erase the switch, and every later commit would read it empty again.
TEST_F(HookConfiguratorTest, CommitWritesNothingBackForAnEmptyValue) {
  // An empty VARIANT is stored, so the read of "bbHook" succeeds but yields nothing to write.
  tree->hooks->AddChild(OLESTR("all"))->PutValue(OLESTR("bbHook"), CComVariant());
  tree->log->Clear();
  EXPECT_TRUE(FAILED(config->Commit()));
  EXPECT_TRUE(tree->log->Writes().empty()) << tree->log->Dump();
}

TEST_F(HookConfiguratorTest, CommitReturnsAFailedWrite) {
  tree->hooks->AddChild(OLESTR("all"))->PutValue(OLESTR("bbHook"), HostI4(1));
  // Every SetNodeValue on Hooks fails, so the write-back fails, and Commit must return that same
  // HRESULT.
  tree->hooks->FailOperation(HostOperation::SetNodeValue, E_ACCESSDENIED);
  EXPECT_HR(E_ACCESSDENIED, config->Commit());
}

TEST_F(HookConfiguratorTest, CommitTouchesNeitherTheAlwaysNodeNorTheLists) {
  tree->hooks->AddChild(OLESTR("all"))->PutValue(OLESTR("bbHook"), HostI4(1));
  // AddProcess writes under ALWAYS and records one created Hooks entry; Commit must leave both
  // alone.
  ASSERT_HR(S_OK, config->AddProcess(App(OLESTR("tool.exe"), true, true)));
  tree->log->Clear();
  EXPECT_HR(S_OK, config->Commit());
  EXPECT_TRUE(tree->log->CallsOf(kAlwaysPath).empty());
  EXPECT_EQ(1u, config->CreatedHooksEntries().size());
}

}  // namespace
