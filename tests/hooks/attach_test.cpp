// Opening and releasing the Hooks and ALWAYS nodes when the rack arrives or
// goes away, over trees that are whole, partial or answer oddly.
#include <functional>

#include "tests/hooks/hook_tree.h"
#include "tests/support/hresult.h"

using ATL::CComPtr;

namespace {

// Each case changes a whole tree before the attach, then names the result Attach must give and
// which of the two nodes the configurator must hold afterwards.
struct AttachCase {
  const char* name;
  std::function<void(HookTree&)> breakTree;
  HRESULT expected;
  bool hooksHeld;
  bool alwaysHeld;
};

// Printed by its fields: GoogleTest's fallback prints the raw bytes, padding included.
void PrintTo(const AttachCase& c, std::ostream* os) {
  *os << c.name << " (Hooks " << (c.hooksHeld ? "held" : "not held") << ", ALWAYS "
      << (c.alwaysHeld ? "held" : "not held") << ")";
}

// The cases show the two lookups kept apart: a Hooks node that is missing or answers oddly still
// gives S_OK with ALWAYS held; a break at HooksMgr or DllInjector gives E_FAIL with Hooks still
// held; a missing ALWAYS gives S_OK; without TestOptions, nothing is held and the result is
// E_FAIL.
const AttachCase kAttachCases[] = {
    {"whole tree", [](HookTree&) {}, S_OK, true, true},
    {"no TestOptions in the rack", [](HookTree& t) { t.rack->PutObject(OLESTR("TestOptions"), nullptr); }, E_FAIL,
     false, false},
    {"rack lookup fails",
     [](HookTree& t) { t.rack->FailOperation(HostOperation::GetObject, E_ACCESSDENIED, HostFailTimes::Always); }, E_FAIL, false,
     false},
    {"rack answers S_OK without an object", [](HookTree& t) { t.rack->AnswerNullObject(OLESTR("TestOptions")); },
     E_FAIL, false, false},
    {"no Hooks, whole ALWAYS chain", [](HookTree& t) { t.root->RemoveChild(OLESTR("Hooks")); }, S_OK, false, true},
    {"no HooksMgr", [](HookTree& t) { t.root->RemoveChild(OLESTR("HooksMgr")); }, E_FAIL, true, false},
    {"HooksMgr under Hooks is not found",
     [](HookTree& t) {
       // HooksMgr moves from the root to below Hooks, and the case expects E_FAIL with ALWAYS not
       // held, so the chain found only under Hooks counts as missing.
       t.root->RemoveChild(OLESTR("HooksMgr"));
       t.hooks->AddChildPath(OLESTR("HooksMgr/DllInjector/ALWAYS"));
     },
     E_FAIL, true, false},
    {"no DllInjector", [](HookTree& t) { t.root->Find(OLESTR("HooksMgr"))->RemoveChild(OLESTR("DllInjector")); },
     E_FAIL, true, false},
    {"no ALWAYS",
     [](HookTree& t) { t.root->Find(OLESTR("HooksMgr/DllInjector"))->RemoveChild(OLESTR("ALWAYS")); }, S_OK, true,
     false},
    {"Hooks lookup fails", [](HookTree& t) { t.root->FailOperation(HostOperation::GetNode, E_OUTOFMEMORY, HostFailTimes::Once); },
     S_OK, false, true},
    {"Hooks comes back as a number", [](HookTree& t) { t.root->AnswerGetNode(OLESTR("Hooks"), HostNodeAnswer::NotAnObject); },
     S_OK, false, true},
    {"Hooks comes back as a null dispatch",
     [](HookTree& t) { t.root->AnswerGetNode(OLESTR("Hooks"), HostNodeAnswer::NullDispatch); }, S_OK, false, true},
    {"Hooks comes back as success without an object",
     [](HookTree& t) { t.root->AnswerGetNode(OLESTR("Hooks"), HostNodeAnswer::NoObject); }, S_OK, false, true},
    {"Hooks comes back as VT_UNKNOWN",
     [](HookTree& t) { t.root->AnswerGetNode(OLESTR("Hooks"), HostNodeAnswer::Unknown); }, S_OK, false, true},
    {"Hooks is not an option node", [](HookTree& t) { t.hooks->HideOptionsNodeInterface(); }, S_OK, false, true},
    {"HooksMgr comes back as a null dispatch",
     [](HookTree& t) { t.root->AnswerGetNode(OLESTR("HooksMgr"), HostNodeAnswer::NullDispatch); }, E_FAIL, true,
     false},
    {"ALWAYS is not an option node", [](HookTree& t) { t.always->HideOptionsNodeInterface(); }, S_OK, true, false},
};

class AttachCases : public HostObjectsTest, public testing::WithParamInterface<AttachCase> {};

TEST_P(AttachCases, OpenWhatTheTreeHas) {
  const AttachCase& c = GetParam();
  SCOPED_TRACE(c.name);
  {
    // The tree and the configurator live in this block, so both are destroyed at its end, before
    // the fixture tears down.
    HookTree tree;
    c.breakTree(tree);
    CHookConfigurator config;
    EXPECT_HR(c.expected, config.Attach(tree.rack));
    EXPECT_EQ(c.hooksHeld, config.HasHooksNode());
    EXPECT_EQ(c.alwaysHeld, config.HasAlwaysNode());
    // Opening the nodes writes nothing.
    EXPECT_TRUE(tree.log->Writes().empty()) << tree.log->Dump();
  }
}

// Names come from the index because the case names hold spaces, which GoogleTest does not allow in
// a parameter name.
INSTANTIATE_TEST_SUITE_P(Attach, AttachCases, testing::ValuesIn(kAttachCases),
                         [](const testing::TestParamInfo<AttachCase>& info) {
                           return "Case" + std::to_string(info.index);
                         });

// A null rack given to a configurator that never attached answers S_OK and leaves both nodes
// unheld.
TEST(Attach, NullBeforeAnyAttachChangesNothing) {
  CHookConfigurator config;
  EXPECT_HR(S_OK, config.Attach(nullptr));
  EXPECT_FALSE(config.HasHooksNode());
  EXPECT_FALSE(config.HasAlwaysNode());
}

// The fixture's configurator has already attached, so a null rack must drop exactly one reference
// from each node: the one it held.
TEST_F(HookConfiguratorTest, NullRackReleasesBothNodes) {
  const ULONG hooksRefs = tree->hooks->RefCount();
  const ULONG alwaysRefs = tree->always->RefCount();
  EXPECT_HR(S_OK, config->Attach(nullptr));
  EXPECT_FALSE(config->HasHooksNode());
  EXPECT_FALSE(config->HasAlwaysNode());
  EXPECT_EQ(hooksRefs - 1, tree->hooks->RefCount());
  EXPECT_EQ(alwaysRefs - 1, tree->always->RefCount());
}

// This uses its own tree, so the fixture's configurator cannot move these counts; root and rack
// must end where they began.
TEST_F(HookConfiguratorTest, HoldsOneReferenceOnEachNodeAndNoneOnTheRest) {
  HookTree fresh;
  const ULONG rootRefs = fresh.root->RefCount();
  const ULONG rackRefs = fresh.rack->RefCount();
  CHookConfigurator other;
  ASSERT_HR(S_OK, other.Attach(fresh.rack));
  EXPECT_EQ(rootRefs, fresh.root->RefCount());
  EXPECT_EQ(rackRefs, fresh.rack->RefCount()) << "the configurator must not keep the rack";
  const ULONG alwaysRefs = fresh.always->RefCount();
  // The ALWAYS count is taken after the first attach, so an unchanged count means the old
  // reference was released as the new one was taken.
  ASSERT_HR(S_OK, other.Attach(fresh.rack));
  EXPECT_EQ(alwaysRefs, fresh.always->RefCount()) << "a repeated attach replaces, it does not add";
}

// Both ALWAYS and Hooks are removed before the second attach: the ALWAYS lookup fails and the node
// held before is kept, while Hooks becomes unheld.
TEST_F(HookConfiguratorTest, ReattachKeepsTheAlwaysNodeWhenItsLookupFails) {
  CComPtr<CHostOptionsNode> heldAlways = tree->always;
  tree->root->Find(OLESTR("HooksMgr/DllInjector"))->RemoveChild(OLESTR("ALWAYS"));
  tree->root->RemoveChild(OLESTR("Hooks"));
  EXPECT_HR(S_OK, config->Attach(tree->rack));
  EXPECT_FALSE(config->HasHooksNode()) << "Hooks always takes the outcome of the new lookup";
  EXPECT_TRUE(config->HasAlwaysNode());
  // The node kept is the one held before: the process entries go there.
  CComPtr<CHostOptionsNode> hooks = tree->root->AddChild(OLESTR("Hooks"));
  // With Hooks present again, a third attach still keeps the old ALWAYS node, which is no longer
  // in the tree, and the process entry is written under it.
  ASSERT_HR(S_OK, config->Attach(tree->rack));
  ASSERT_TRUE(config->HasAlwaysNode());
  EXPECT_HR(S_OK, config->AddProcess(App(OLESTR("tool.exe"), true, false)));
  EXPECT_NE(nullptr, heldAlways->Child(OLESTR("tool.exe")));
}

// An ALWAYS node that is found but is not an option node is dropped, unlike one whose lookup
// fails.
TEST_F(HookConfiguratorTest, ReattachReplacesTheAlwaysNodeThatAnswersNoOptionsNode) {
  tree->always->HideOptionsNodeInterface();
  EXPECT_HR(S_OK, config->Attach(tree->rack));
  EXPECT_TRUE(config->HasHooksNode());
  EXPECT_FALSE(config->HasAlwaysNode());
}

// The list of created entries survives a null rack, so after a reattach RevertPrevious still
// resets tool.exe in both halves, writing I4 -1 to bbHook under Hooks and to Enabled under ALWAYS.
TEST_F(HookConfiguratorTest, ListsSurviveADetach) {
  ASSERT_HR(S_OK, config->AddProcess(App(OLESTR("tool.exe"), true, true)));
  ASSERT_HR(S_OK, config->Attach(nullptr));
  EXPECT_EQ(1u, config->CreatedHooksEntries().size());
  ASSERT_HR(S_OK, config->Attach(tree->rack));
  tree->log->Clear();
  EXPECT_HR(S_OK, config->RevertPrevious());
  EXPECT_EQ("I4 -1", ValueOf(tree->hooks, OLESTR("tool.exe"), OLESTR("bbHook")));
  EXPECT_EQ("I4 -1", ValueOf(tree->always, OLESTR("tool.exe"), OLESTR("Enabled")));
}

}  // namespace
