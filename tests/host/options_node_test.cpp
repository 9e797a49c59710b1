// The option tree as the add-in sees it through IOptionsNode: what a fault
// here would make an add-in test believe about the add-in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/options_node.h"
#include "host/variants.h"
#include "live_objects.h"
#include "tests/support/hresult.h"

using ATL::QueryTo;

namespace {

using Texts = std::vector<std::string>;

// Each test gets the tree TestOptions/Hooks/All, where Hooks holds Enabled = true and All holds
// GetMessageHook = 0; the root's log is shared by the whole tree, so calls on hooks show up in it
// with their node's path.
class OptionsNodeTest : public HostObjectsTest {
 protected:
  OptionsNodeTest() {
    root = CHostOptionsNode::CreateRoot(OLESTR("TestOptions"));
    hooks = root->AddChildPath(OLESTR("Hooks"));
    all = hooks->AddChild(OLESTR("All"));
    all->PutValue(OLESTR("GetMessageHook"), HostI4(0));
    hooks->PutValue(OLESTR("Enabled"), HostBool(true));
    log = root->Log();
  }

  // GetNode through the interface, as the add-in calls it.
  HRESULT GetNode(IOptionsNode* node, LPCOLESTR name, VARIANT* out) {
    // The name travels as a BSTR inside the VARIANT; AsInput passes a pointer without giving up
    // ownership, so nameArg still frees it.
    ATL::CComVariant nameArg(name);
    return node->GetNode(nameArg.AsInput(), out);
  }

  ATL::CComPtr<CHostOptionsNode> root;
  ATL::CComPtr<CHostOptionsNode> hooks;
  ATL::CComPtr<CHostOptionsNode> all;
  std::shared_ptr<CHostCallLog> log;
};

TEST_F(OptionsNodeTest, GetNodeHandsOutAReferenceToTheChildAsDispatchThatAnswersOptionsNode) {
  const ULONG before = hooks->RefCount();
  ATL::CComVariant node;
  // "hooks" finds the child stored as "Hooks": GetNode matches names ignoring case.
  ASSERT_HR(S_OK, GetNode(root, OLESTR("hooks"), node.Receive()));  // case does not matter
  ASSERT_EQ(node.vt, VT_DISPATCH);
  ASSERT_NE(node.pdispVal, nullptr);
  EXPECT_EQ(hooks->RefCount(), before + 1);

  ATL::CComPtr<IOptionsNode> child;
  ASSERT_HR(S_OK, QueryTo(node.pdispVal, child));
  // The IDispatch handed out answers IOptionsNode with the very object the fixture holds.
  EXPECT_EQ(child.p, static_cast<IOptionsNode*>(hooks.p));
  ATL::CComBSTR name;
  ASSERT_HR(S_OK, child->GetName(name.Receive()));
  EXPECT_EQ(HostBstrStr(name), WideString(OLESTR("Hooks")));  // the stored case

  child.Release();
  node.Clear();
  // The query's reference and the variant's reference are both given back, so the count returns to
  // where it started.
  EXPECT_EQ(hooks->RefCount(), before);
}

TEST_F(OptionsNodeTest, GetNodeOfAMissingChildFailsWithAnEmptyVariant) {
  VARIANT node;
  // A VT_I4 holds nothing to free, so overwriting it without VariantClear loses nothing; the
  // checks below show that failure leaves VT_EMPTY.
  node.vt = VT_I4;  // whatever was there is overwritten, never cleared
  node.lVal = 7;
  EXPECT_HR(CHostOptionsNode::kMissingNode, GetNode(root, OLESTR("Nope"), &node));
  EXPECT_EQ(node.vt, VT_EMPTY);

  ATL::CComVariant notAName(5);
  // A name that is not a string is refused with DISP_E_TYPEMISMATCH, and the output is still
  // emptied.
  EXPECT_HR(DISP_E_TYPEMISMATCH, root->GetNode(notAName.AsInput(), &node));
  EXPECT_EQ(node.vt, VT_EMPTY);
  // The log shows a non-string name as its type and value in angle brackets; kMissingNode is
  // logged as 0x80070057.
  EXPECT_EQ(log->Texts({HostOperation::GetNode}), (Texts{"GetNode(Nope) -> 0x80070057", "GetNode(<I4 5>) -> 0x80020005"}));
}

TEST_F(OptionsNodeTest, NodeExistsAddNodeAndRemoveNode) {
  ATL::CComVariant hooksName(OLESTR("HOOKS"));
  ATL::CComVariant newName(OLESTR("New"));
  VARIANT_BOOL exists = VARIANT_FALSE;
  // NodeExists also ignores case: "HOOKS" finds "Hooks".
  ASSERT_HR(S_OK, root->NodeExists(hooksName.AsInput(), &exists));
  EXPECT_EQ(exists, VARIANT_TRUE);
  ASSERT_HR(S_OK, root->NodeExists(newName.AsInput(), &exists));
  EXPECT_EQ(exists, VARIANT_FALSE);

  ASSERT_HR(S_OK, root->AddNode(ATL::CComBSTR(OLESTR("New")), 0));
  ASSERT_HR(S_OK, root->NodeExists(newName.AsInput(), &exists));
  EXPECT_EQ(exists, VARIANT_TRUE);

  // An existing child is kept, with what it holds.
  ASSERT_HR(S_OK, root->AddNode(ATL::CComBSTR(OLESTR("hooks")), 0));
  // The name matches ignoring case, so the child the fixture built is still the one in place.
  EXPECT_EQ(root->Child(OLESTR("Hooks")).p, hooks.p);
  EXPECT_TRUE(hooks->HasValue(OLESTR("Enabled")));
  // Children are listed in the order they were added.
  EXPECT_EQ(root->ChildNames(), (Texts{"Hooks", "New"}));
  // A null name is refused here, although GetNodeValue and SetNodeValue read a null child name as
  // the node itself.
  EXPECT_HR(E_INVALIDARG, root->AddNode(nullptr, 0));

  ASSERT_HR(S_OK, root->RemoveNode(ATL::CComBSTR(OLESTR("new"))));
  // The first removal, in another case, took the child away, so the second finds nothing.
  EXPECT_HR(CHostOptionsNode::kMissingNode, root->RemoveNode(ATL::CComBSTR(OLESTR("new"))));
  EXPECT_EQ(root->ChildNames(), (Texts{"Hooks"}));
}

TEST_F(OptionsNodeTest, GetNodeValueReadsTheChildOrThisNode) {
  struct Case {
    LPCOLESTR child;
    LPCOLESTR valueName;
    HRESULT hr;
    const char* value;
  };
  // An empty or null child name reads from hooks itself, and names match ignoring case; the last
  // row fails because GetMessageHook lives on All, not on hooks.
  const Case cases[] = {
      {OLESTR("All"), OLESTR("GetMessageHook"), S_OK, "I4 0"},
      {OLESTR("ALL"), OLESTR("getmessagehook"), S_OK, "I4 0"},
      {OLESTR(""), OLESTR("Enabled"), S_OK, "BOOL true"},
      {nullptr, OLESTR("Enabled"), S_OK, "BOOL true"},
      {OLESTR("Missing"), OLESTR("GetMessageHook"), CHostOptionsNode::kMissingNode, "EMPTY"},
      {OLESTR("All"), OLESTR("Missing"), CHostOptionsNode::kMissingValue, "EMPTY"},
      {OLESTR(""), OLESTR("GetMessageHook"), CHostOptionsNode::kMissingValue, "EMPTY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(HostUtf8(c.child) + "/" + HostUtf8(c.valueName));
    ATL::CComVariant value;
    ATL::CComBSTR child(c.child);
    // value starts empty, and a failed read leaves it so, which is why the failing rows expect
    // "EMPTY".
    EXPECT_HR(c.hr, hooks->GetNodeValue(child, ATL::CComBSTR(c.valueName), value.AsInput(), 0, 0));
    EXPECT_EQ(HostVariantText(value), c.value);
  }
}

TEST_F(OptionsNodeTest, SetNodeValueWritesTheChildAndIsLoggedWithItsArguments) {
  ATL::CComVariant one = HostI4(1);
  // Going by the log text, 1 is the flag and 3 is the level, and the zeros are reserved; "all"
  // finds All ignoring case.
  ASSERT_HR(S_OK, hooks->SetNodeValue(ATL::CComBSTR(OLESTR("all")), ATL::CComBSTR(OLESTR("GetMessageHook")), one.AsInput(),
                                      1, 0, 0, 3, 0));
  ATL::CComVariant text(OLESTR("x"));
  // A null child name writes to hooks itself, and the log shows it as ''.
  ASSERT_HR(S_OK, hooks->SetNodeValue(nullptr, ATL::CComBSTR(OLESTR("Mode")), text.AsInput(), 0, 0, 0, 2, 0));

  EXPECT_EQ(HostVariantText(all->PeekValue(OLESTR("GetMessageHook"))), "I4 1");
  // The existing value is overwritten under its stored name, so All still holds one value.
  EXPECT_EQ(all->ValueNames(), (Texts{"GetMessageHook"}));  // replaced, not added
  EXPECT_EQ(HostVariantText(hooks->PeekValue(OLESTR("Mode"))), "BSTR 'x'");
  // Writes lists only the writing calls, each prefixed with the path of the node that took it.
  EXPECT_EQ(log->Writes(), (Texts{"TestOptions/Hooks: SetNodeValue(all, GetMessageHook, I4 1, flag 1, level 3)",
                                  "TestOptions/Hooks: SetNodeValue('', Mode, BSTR 'x', flag 0, level 2)"}));
  ASSERT_EQ(log->CallsOf("TestOptions/Hooks", {HostOperation::SetNodeValue}).size(), 2u);
  // The log keeps the written VARIANT itself, not only its text.
  EXPECT_EQ(log->Calls({HostOperation::SetNodeValue})[0].value->lVal, 1);
}

// Each reserved argument is recorded from its own position; distinct values
// show a swap with a neighbour (SetNodeValue's level sits between them).
TEST_F(OptionsNodeTest, ReservedArgumentsAreRecordedInTheirOrder) {
  ATL::CComVariant one = HostI4(1);
  ATL::CComVariant mode(OLESTR("Mode"));
  ATL::CComVariant read;
  const ATL::CComBSTR child(OLESTR("All"));
  const ATL::CComBSTR name(OLESTR("GetMessageHook"));
  struct Case {
    std::function<HRESULT()> call;
    std::vector<LONG> reserved;
    const char* text;
  };
  // Each reserved argument gets a value seen nowhere else, so a swap with a neighbour shows up in
  // the recorded vector; the last row shows that all-zero reserved arguments are left out of the
  // text.
  const Case cases[] = {
      {[&] { return hooks->AddNode(ATL::CComBSTR(OLESTR("New")), 7); }, {7}, "AddNode(New, reserved 7)"},
      {[&] { return hooks->SetValue(mode.AsInput(), one.AsInput(), 2, 11, 12, 13); },
       {11, 12, 13},
       "SetValue(Mode, I4 1, level 2, reserved 11 12 13)"},
      {[&] { return hooks->GetNodeValue(child, name, read.Receive(), 21, 22); },
       {21, 22},
       "GetNodeValue(All, GetMessageHook, reserved 21 22)"},
      {[&] { return hooks->SetNodeValue(child, name, one.AsInput(), 4, 31, 32, 5, 33); },
       {31, 32, 33},
       "SetNodeValue(All, GetMessageHook, I4 1, flag 4, level 5, reserved 31 32 33)"},
      {[&] { return hooks->SetNodeValue(child, name, one.AsInput(), 0, 0, 0, 1, 0); },
       {0, 0, 0},
       "SetNodeValue(All, GetMessageHook, I4 1, flag 0, level 1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The log is cleared per row, so each call must leave exactly one entry.
    log->Clear();
    EXPECT_HR(S_OK, c.call());
    ASSERT_EQ(log->All().size(), 1u);
    EXPECT_EQ(log->All()[0].reserved, c.reserved);
    EXPECT_EQ(log->All()[0].Text(), c.text);
  }
}

// Children are found by name, whatever its case, among many; they are
// listed in the order they were added, not in the order of their names, and
// removing one leaves the others findable and in place.
TEST_F(OptionsNodeTest, ChildrenAmongManyAreFoundIgnoringCaseAndKeepTheirOrder) {
  // '[' and '_' fall between the upper- and lower-case letters in ASCII, so a match that folds
  // case to one side or the other orders these two names differently; both must still be told
  // apart and found.
  const OLECHAR* const names[] = {OLESTR("zeta.exe"), OLESTR("Alpha.exe"), OLESTR("mid_dle.exe"),
                                  OLESTR("MID[DLE].EXE"), OLESTR("beta.exe")};
  for (const OLECHAR* name : names) ASSERT_HR(S_OK, hooks->AddNode(ATL::CComBSTR(name), 0));
  // "All" comes first because the fixture added it.
  const Texts added = {"All", "zeta.exe", "Alpha.exe", "mid_dle.exe", "MID[DLE].EXE", "beta.exe"};
  EXPECT_EQ(hooks->ChildNames(), added);

  // The last rows are near misses: a name without its extension, a trailing blank and an empty
  // name all find nothing.
  const struct {
    const OLECHAR* asked;
    const char* found;  // the stored name, or null when there is no such child
  } lookups[] = {
      {OLESTR("ALPHA.EXE"), "Alpha.exe"}, {OLESTR("Zeta.Exe"), "zeta.exe"},   {OLESTR("mid[dle].exe"), "MID[DLE].EXE"},
      {OLESTR("MID_DLE.EXE"), "mid_dle.exe"}, {OLESTR("all"), "All"},         {OLESTR("alpha"), nullptr},
      {OLESTR("alpha.exe "), nullptr},    {OLESTR(""), nullptr},
  };
  for (const auto& lookup : lookups) {
    ATL::CComVariant name(lookup.asked);
    // exists starts as TRUE, so a FALSE result proves NodeExists wrote it.
    VARIANT_BOOL exists = VARIANT_TRUE;
    ASSERT_HR(S_OK, hooks->NodeExists(name.AsInput(), &exists));
    const ATL::CComPtr<CHostOptionsNode> child = hooks->Child(lookup.asked);
    if (!lookup.found) {
      EXPECT_EQ(exists, VARIANT_FALSE) << HostUtf8(lookup.asked);
      EXPECT_FALSE(child) << HostUtf8(lookup.asked);
      continue;
    }
    EXPECT_EQ(exists, VARIANT_TRUE) << HostUtf8(lookup.asked);
    ASSERT_TRUE(child) << HostUtf8(lookup.asked);
    EXPECT_EQ(HostUtf8(child->Name()), lookup.found);
  }

  // Adding a name again, in another case, keeps the first child.
  ASSERT_HR(S_OK, hooks->AddNode(ATL::CComBSTR(OLESTR("BETA.exe")), 0));
  // The list is unchanged: "BETA.exe" matched "beta.exe", so nothing was added.
  EXPECT_EQ(hooks->ChildNames(), added);

  ASSERT_HR(S_OK, hooks->RemoveNode(ATL::CComBSTR(OLESTR("MID_DLE.exe"))));
  EXPECT_EQ(hooks->ChildNames(), (Texts{"All", "zeta.exe", "Alpha.exe", "MID[DLE].EXE", "beta.exe"}));
  EXPECT_TRUE(hooks->Child(OLESTR("mid[dle].exe")));
  EXPECT_FALSE(hooks->Child(OLESTR("mid_dle.exe")));
  ASSERT_HR(S_OK, hooks->AddNode(ATL::CComBSTR(OLESTR("mid_dle.exe")), 0));
  // A re-added name goes to the end, not back to its old place.
  EXPECT_EQ(hooks->ChildNames(), (Texts{"All", "zeta.exe", "Alpha.exe", "MID[DLE].EXE", "beta.exe", "mid_dle.exe"}));
}

// The index of the children tells names apart exactly as the host's name
// match does, up to and beyond the first character outside ASCII: a
// lookup finds the first child added whose name HostNamesEqualNoCase
// calls equal to the one asked for, and none when there is none.
TEST_F(OptionsNodeTest, LookupsAgreeWithTheNameMatchBeyondAscii) {
  // The stored names include pairs that differ only in the case of a letter outside ASCII, and one
  // with ß, so whether they count as one child depends only on HostNamesEqualNoCase.
  const OLECHAR* const stored[] = {OLESTR("x\u00e4.exe"), OLESTR("y\u00e4.exe"), OLESTR("\u00c4pfel.exe"),
                                   OLESTR("\u00e4pfel.exe"), OLESTR("caf\u00e9"), OLESTR("CAF\u00c9"),
                                   OLESTR("Stra\u00dfe.EXE"), OLESTR("a\u00e9b")};
  for (const OLECHAR* name : stored) ASSERT_HR(S_OK, hooks->AddNode(ATL::CComBSTR(name), 0));
  const OLECHAR* const asked[] = {OLESTR("X\u00e4.EXE"), OLESTR("Y\u00e4.exe"), OLESTR("z\u00e4.exe"),
                                  OLESTR("\u00e4PFEL.exe"), OLESTR("\u00c4PFEL.EXE"), OLESTR("Caf\u00c9"),
                                  OLESTR("caf\u00e9"), OLESTR("strasse.exe"), OLESTR("STRA\u00dfE.exe"),
                                  OLESTR("A\u00e9B"), OLESTR("A\u00e9C"), OLESTR("a\u00e9")};
  for (const OLECHAR* name : asked) {
    const WideString wanted = HostStr(name);
    const OLECHAR* expected = nullptr;
    // The expected child is worked out from HostNamesEqualNoCase itself. If it calls "Äpfel.exe"
    // and "äpfel.exe" equal, the second was never added, so asking for "äPFEL.exe" must find
    // "Äpfel.exe"; if not, both are children. The test holds either way.
    for (const OLECHAR* candidate : stored) {
      // Added only when no child matched it before.
      bool first = true;
      for (const OLECHAR* earlier : stored) {
        // Array entries are compared by pointer, so the scan of earlier names stops at the
        // candidate itself.
        if (earlier == candidate) break;
        first = first && !HostNamesEqualNoCase(HostStr(earlier), HostStr(candidate));
      }
      if (first && HostNamesEqualNoCase(HostStr(candidate), wanted)) {
        expected = candidate;
        break;
      }
    }
    const ATL::CComPtr<CHostOptionsNode> child = hooks->Child(name);
    if (!expected) {
      EXPECT_FALSE(child) << HostUtf8(name);
      continue;
    }
    ASSERT_TRUE(child) << HostUtf8(name);
    EXPECT_EQ(HostUtf8(expected), HostUtf8(child->Name())) << HostUtf8(name);
  }
}

// A BSTR name may hold U+0000: names alike up to it but of other lengths
// are other children.
TEST_F(OptionsNodeTest, NamesWithAnEmbeddedNulAreToldApartByLength) {
  const OLECHAR withNul[] = {'a', 0, 'b'};
  // withNul has no terminator; the length of 3 makes the BSTR hold 'a', U+0000 and 'b'.
  const ATL::CComBSTR longer(3, withNul);
  const ATL::CComBSTR shorter(OLESTR("A"));
  ASSERT_HR(S_OK, hooks->AddNode(longer, 0));
  // "A" matches the first character of the longer name ignoring case, and only the lengths differ,
  // so a third child is added.
  ASSERT_HR(S_OK, hooks->AddNode(shorter, 0));
  EXPECT_EQ(hooks->ChildNames().size(), 3u);
  // Removing "A" must leave the three-character name in place.
  ASSERT_HR(S_OK, hooks->RemoveNode(shorter));
  // The whole BSTR, not a copy cut at its U+0000; the VARIANT only borrows it.
  VARIANT name;
  name.vt = VT_BSTR;
  name.bstrVal = longer.m_str;
  VARIANT_BOOL exists = VARIANT_FALSE;
  ASSERT_HR(S_OK, hooks->NodeExists(&name, &exists));
  EXPECT_EQ(exists, VARIANT_TRUE);
  // All and the longer name remain.
  EXPECT_EQ(hooks->ChildNames().size(), 2u);
}

TEST_F(OptionsNodeTest, SetNodeValueOnAMissingChildFailsUnlessTheNodeCreatesIt) {
  ATL::CComVariant one = HostI4(1);
  const ATL::CComBSTR child(OLESTR("Other"));
  const ATL::CComBSTR name(OLESTR("Value"));
  // By default a write to a missing child fails with kMissingNode and creates nothing.
  EXPECT_HR(CHostOptionsNode::kMissingNode, hooks->SetNodeValue(child, name, one.AsInput(), 0, 0, 0, 0, 0));
  EXPECT_EQ(hooks->ChildNames(), (Texts{"All"}));

  // From here a write to a missing child creates it, under hooks, with the name as given.
  hooks->CreateMissingChildrenOnWrite();
  ASSERT_HR(S_OK, hooks->SetNodeValue(child, name, one.AsInput(), 0, 0, 0, 0, 0));
  ASSERT_TRUE(hooks->Child(OLESTR("Other")));
  EXPECT_EQ(HostVariantText(hooks->Find(OLESTR("Other"))->PeekValue(OLESTR("Value"))), "I4 1");
  EXPECT_EQ(hooks->Child(OLESTR("Other"))->Path(), "TestOptions/Hooks/Other");
}

TEST_F(OptionsNodeTest, SetValueAndGetValueOnTheNodeItself) {
  ATL::CComVariant name(OLESTR("enabled"));
  ATL::CComVariant off = HostBool(false);
  // "enabled" matches the fixture's Enabled, so the value is replaced and keeps its stored
  // spelling.
  ASSERT_HR(S_OK, hooks->SetValue(name.AsInput(), off.AsInput(), 4, 0, 0, 0));
  EXPECT_EQ(hooks->ValueNames(), (Texts{"Enabled"}));

  ATL::CComVariant read;
  ASSERT_HR(S_OK, hooks->GetValue(name.AsInput(), read.Receive()));
  EXPECT_EQ(HostVariantText(read), "BOOL false");
  ATL::CComVariant missing(OLESTR("Missing"));
  // The earlier result in read is emptied by the failed GetValue.
  EXPECT_HR(CHostOptionsNode::kMissingValue, hooks->GetValue(missing.AsInput(), read.AsInput()));
  EXPECT_EQ(read.vt, VT_EMPTY);

  LONG outside = 3;
  VARIANT byRef;
  byRef.vt = VT_I4 | VT_BYREF;
  byRef.plVal = &outside;
  // A VT_BYREF value is refused with E_INVALIDARG; the log shows its type as BYREF|I4.
  EXPECT_HR(E_INVALIDARG, hooks->SetValue(name.AsInput(), &byRef, 0, 0, 0, 0));
  EXPECT_EQ(log->Texts({HostOperation::SetValue}),
            (Texts{"SetValue(enabled, BOOL false, level 4)", "SetValue(enabled, BYREF|I4, level 0) -> 0x80070057"}));
}

TEST_F(OptionsNodeTest, InjectedFailuresReplaceTheOperationAndAreLogged) {
  // No child is named, so the failure takes the next SetNodeValue, whatever it writes to, and only
  // that one.
  hooks->FailOperation(HostOperation::SetNodeValue, E_ACCESSDENIED, HostFailTimes::Once);
  // This failure lasts, but only for calls on child "ALL", which matches "All" ignoring case.
  hooks->FailOperation(HostOperation::GetNodeValue, E_FAIL, HostFailTimes::Always, OLESTR("ALL"));
  ATL::CComVariant two = HostI4(2);
  const ATL::CComBSTR child(OLESTR("All"));
  const ATL::CComBSTR name(OLESTR("GetMessageHook"));

  EXPECT_HR(E_ACCESSDENIED, hooks->SetNodeValue(child, name, two.AsInput(), 0, 0, 0, 0, 0));
  // The injected failure replaces the write, so All still holds 0.
  EXPECT_EQ(HostVariantText(all->PeekValue(OLESTR("GetMessageHook"))), "I4 0");  // nothing written
  EXPECT_HR(S_OK, hooks->SetNodeValue(child, name, two.AsInput(), 0, 0, 0, 0, 0));        // once only

  ATL::CComVariant value;
  EXPECT_HR(E_FAIL, hooks->GetNodeValue(child, name, value.AsInput(), 0, 0));
  EXPECT_EQ(value.vt, VT_EMPTY);
  EXPECT_HR(E_FAIL, hooks->GetNodeValue(child, name, value.AsInput(), 0, 0));  // always
  // A null child name is another key, so the failure set for "ALL" does not apply.
  EXPECT_HR(S_OK, hooks->GetNodeValue(nullptr, ATL::CComBSTR(OLESTR("Enabled")), value.AsInput(), 0, 0));  // other key

  EXPECT_EQ(log->Texts(), (Texts{"SetNodeValue(All, GetMessageHook, I4 2, flag 0, level 0) -> 0x80070005",
                                 "SetNodeValue(All, GetMessageHook, I4 2, flag 0, level 0)",
                                 "GetNodeValue(All, GetMessageHook) -> 0x80004005",
                                 "GetNodeValue(All, GetMessageHook) -> 0x80004005", "GetNodeValue('', Enabled)"}));

  // ClearFailures also removes the lasting failure.
  hooks->ClearFailures();
  EXPECT_HR(S_OK, hooks->GetNodeValue(child, name, value.AsInput(), 0, 0));
}

TEST_F(OptionsNodeTest, GetNodeCanBeMadeToAnswerWithoutAUsableObject) {
  struct Case {
    HostNodeAnswer answer;
    const char* text;
  };
  // Each answer replaces GetNode's result for "Hooks" alone, while the call still reports S_OK.
  const Case cases[] = {
      {HostNodeAnswer::NoObject, "EMPTY"},
      {HostNodeAnswer::NotAnObject, "I4 1"},
      {HostNodeAnswer::NullDispatch, "DISPATCH null"},
      {HostNodeAnswer::Unknown, "UNKNOWN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    root->AnswerGetNode(OLESTR("Hooks"), c.answer);
    ATL::CComVariant node;
    EXPECT_HR(S_OK, GetNode(root, OLESTR("Hooks"), node.Receive()));
    EXPECT_EQ(HostVariantText(node), c.text);
  }
  // The VT_UNKNOWN answer is a real reference to the child.
  ATL::CComVariant node;
  // The Unknown answer set by the last row of the loop still applies.
  ASSERT_HR(S_OK, GetNode(root, OLESTR("Hooks"), node.Receive()));
  ATL::CComPtr<IOptionsNode> child;
  ASSERT_HR(S_OK, QueryTo(node.punkVal, child));
  EXPECT_EQ(child.p, static_cast<IOptionsNode*>(hooks.p));

  // Other names keep the normal answer.
  ATL::CComVariant other;
  // A name with no answer set gets a normal VT_DISPATCH.
  root->AddChild(OLESTR("Other"));
  ASSERT_HR(S_OK, GetNode(root, OLESTR("Other"), other.Receive()));
  EXPECT_EQ(other.vt, VT_DISPATCH);
}

TEST_F(OptionsNodeTest, AChildCanAnswerDispatchButNotOptionsNode) {
  // After this, hooks answers IDispatch and IUnknown but refuses IOptionsNode with E_NOINTERFACE.
  hooks->HideOptionsNodeInterface();
  ATL::CComVariant node;
  ASSERT_HR(S_OK, GetNode(root, OLESTR("Hooks"), node.Receive()));
  ASSERT_EQ(node.vt, VT_DISPATCH);
  ATL::CComPtr<IOptionsNode> child;
  EXPECT_HR(E_NOINTERFACE, QueryTo(node.pdispVal, child));
  EXPECT_FALSE(child);
  ATL::CComPtr<IUnknown> unknown;
  EXPECT_HR(S_OK, QueryTo(node.pdispVal, unknown));
}

TEST_F(OptionsNodeTest, ReferencesBalanceWhenTheTreeIsReleased) {
  const LONG liveBefore = CHostObjectCounter::Live();
  ATL::CComPtr<CHostOptionsNode> tree = CHostOptionsNode::CreateRoot(OLESTR("Tree"));
  // The CComPtr holds the only reference.
  EXPECT_EQ(tree->RefCount(), 1u);
  ATL::CComPtr<CHostOptionsNode> leaf = tree->AddChildPath(OLESTR("A/B/C"));
  EXPECT_EQ(tree->Find(OLESTR("A/B/C")).p, leaf.p);
  EXPECT_EQ(leaf->Path(), "Tree/A/B/C");
  // AddChildPath made A, B and C, so there are four new live nodes with the root.
  EXPECT_EQ(CHostObjectCounter::Live(), liveBefore + 4);

  // A node removed from the tree lives on while someone holds it.
  ATL::CComPtr<CHostOptionsNode> a = tree->Child(OLESTR("a"));
  EXPECT_TRUE(tree->RemoveChild(OLESTR("A")));
  // The tree let go of A, so the test holds its only reference.
  EXPECT_EQ(a->RefCount(), 1u);
  tree.Release();
  // Releasing the root frees only the root; A, B and C remain, 3 in all.
  EXPECT_EQ(CHostObjectCounter::Live(), liveBefore + 3);
  a.Release();
  // Freeing A frees B, its only holder, but C lives on through leaf.
  EXPECT_EQ(CHostObjectCounter::Live(), liveBefore + 1);  // the leaf we still hold
  leaf.Release();
  EXPECT_EQ(CHostObjectCounter::Live(), liveBefore);
}

}  // namespace
