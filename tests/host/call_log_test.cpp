// The readable forms other tests compare with: a wrong form would make their
// expectations say something else than what happened.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/call_log.h"
#include "host/data_obj.h"
#include "host/file_locator.h"
#include "host/object_rack.h"
#include "host/options_node.h"
#include "host/variants.h"
#include "live_objects.h"
#include "tests/host/allocation_count.h"
#include "tests/support/hresult.h"

namespace {

using Texts = std::vector<std::string>;

// Adds nothing to HostObjectsTest; it only gives these tests their own suite name.
class CallLogTest : public HostObjectsTest {};

TEST_F(CallLogTest, VariantTexts) {
  ATL::CComPtr<CHostDataObj> object = CHostDataObj::Create();
  ATL::CComVariant error;
  // An error variant is built by hand; its text is ERROR and the scode in hex, here E_FAIL's
  // 0x80004005.
  error.vt = VT_ERROR;
  error.scode = E_FAIL;
  ATL::CComVariant table = HostVariantTable({HostI4(1), HostI4(2), HostI4(3)}, 2);
  struct Case {
    ATL::CComVariant value;
    const char* text;
  };
  // A null BSTR prints like an empty one, and a non-null dispatch prints no address, so the
  // expected text is fixed whatever the pointer.
  const Case cases[] = {
      {ATL::CComVariant(), "EMPTY"},
      {HostNull(), "NULL"},
      {HostI4(-5), "I4 -5"},
      {HostBool(true), "BOOL true"},
      {HostBool(false), "BOOL false"},
      {ATL::CComVariant(OLESTR("a b")), "BSTR 'a b'"},
      {HostBstr(nullptr), "BSTR ''"},
      {HostDispatch(nullptr), "DISPATCH null"},
      {HostDispatch(object), "DISPATCH"},
      {HostUnknown(static_cast<IDataObj*>(object)), "UNKNOWN"},
      {error, "ERROR 0x80004005"},
      {table, "ARRAY|VARIANT [2][3]"},
  };
  for (const Case& c : cases) EXPECT_EQ(HostVariantText(c.value), c.text);
}

TEST_F(CallLogTest, ObjectsSharingALogRecordTheirCallsInOrder) {
  ATL::CComPtr<CHostOptionsNode> root = CHostOptionsNode::CreateRoot(OLESTR("Root"));
  ATL::CComPtr<CHostObjectRack> rack = CHostObjectRack::Create(root->Log());
  // The rack was made on the root's log, so one log holds the calls of both objects in the order
  // they were made.
  std::shared_ptr<CHostCallLog> log = root->Log();

  ATL::CComVariant one = HostI4(1);
  ASSERT_HR(S_OK, root->AddNode(ATL::CComBSTR(OLESTR("A")), 0));
  IUnknown* object = nullptr;
  // A failing call's record ends with an arrow and its result; the two succeeding calls' records
  // carry none, as the texts below show.
  EXPECT_HR(CHostObjectRack::kMissingObject, rack->GetObject(ATL::CComBSTR(OLESTR("X")), &IID_IDataObj, &object));
  // The record shows the fourth argument as flag 2 and the seventh as level 5; the zero arguments
  // do not appear in it.
  ASSERT_HR(S_OK, root->SetNodeValue(ATL::CComBSTR(OLESTR("A")), ATL::CComBSTR(OLESTR("V")), one.AsInput(), 2, 0, 0, 5, 0));

  // Qualified texts put the object's name first: the root node's own name, and "rack" for the
  // rack.
  EXPECT_EQ(log->QualifiedTexts(), (Texts{"Root: AddNode(A)", "rack: GetObject(X, IDataObj) -> 0x80070057",
                                          "Root: SetNodeValue(A, V, I4 1, flag 2, level 5)"}));
  EXPECT_EQ(log->Count(HostOperation::AddNode), 1u);
  EXPECT_EQ(log->CallsOf("rack").size(), 1u);
  // Writes leaves out the GetObject read, keeping only AddNode and SetNodeValue.
  EXPECT_EQ(log->Writes(), (Texts{"Root: AddNode(A)", "Root: SetNodeValue(A, V, I4 1, flag 2, level 5)"}));
  // Dump is the qualified texts, each ending in a newline.
  EXPECT_EQ(log->Dump(), "Root: AddNode(A)\nrack: GetObject(X, IDataObj) -> 0x80070057\n"
                         "Root: SetNodeValue(A, V, I4 1, flag 2, level 5)\n");
  log->Clear();
  EXPECT_TRUE(log->All().empty());
}

// A log that keeps no records, as velmora-host --quiet has it: the calls
// answer and change what they would, none is recorded, and none builds the
// texts of a record (the object's path, the arguments, the reserved list):
// a call whose own work needs no memory allocates none. Counting and
// planned faults go on; a log that keeps records again records again.
// (Counting keeps a list of its own, which allocates: it is off while
// allocations are counted.)
class UnrecordedCallsTest : public CallLogTest {
 protected:
  // The host's names short enough to need no memory of their own; the
  // node's path, the object every record names, is not.
  UnrecordedCallsTest() {
    root = CHostOptionsNode::CreateRoot(OLESTR("TestOptionsWithAPathLongerThanAnyBuffer"));
    log = root->Log();
    child = root->AddChild(OLESTR("c"));
    child->PutValue(OLESTR("v"), HostI4(0));
    rack = CHostObjectRack::Create(log);
    // Held under "o" as an IOptionsNode, so the GetObject case below finds it and answers S_OK.
    rack->PutObject(OLESTR("o"), static_cast<IOptionsNode*>(child));
    data = CHostDataObj::Create(log);
    data->SetItem(OLESTR("RUN_OPT"), HostI4(2));
    locator = CHostFileLocator::Create(log);
  }

  // name labels a failing expectation, make performs one host call, answer is the result it must
  // give.
  struct Call {
    const char* name;
    std::function<HRESULT()> make;
    HRESULT answer;
  };
  // Each call builds a new vector, so callers build it before any count starts.
  std::vector<Call> Calls() {
    return {
        {"NodeExists", [this] { VARIANT_BOOL exists = VARIANT_FALSE; return root->NodeExists(c.AsInput(), &exists); }, S_OK},
        {"GetNode",
         [this] {
           ATL::CComVariant node;
           return root->GetNode(c.AsInput(), node.Receive());
         },
         S_OK},
        {"AddNode (there)", [this] { return root->AddNode(c.bstrVal, 0); }, S_OK},
        {"RemoveNode (missing)", [this] { return root->RemoveNode(missing); }, CHostOptionsNode::kMissingNode},
        {"SetValue", [this] { return child->SetValue(v.AsInput(), one.AsInput(), 1, 0, 0, 0); }, S_OK},
        {"GetValue",
         [this] {
           ATL::CComVariant value;
           return child->GetValue(v.AsInput(), value.Receive());
         },
         S_OK},
        {"SetNodeValue", [this] { return root->SetNodeValue(c.bstrVal, v.bstrVal, one.AsInput(), 0, 0, 0, 3, 0); }, S_OK},
        {"GetNodeValue",
         [this] {
           ATL::CComVariant value;
           return root->GetNodeValue(c.bstrVal, v.bstrVal, value.Receive(), 0, 0);
         },
         S_OK},
        {"GetObject",
         [this] {
           ATL::CComPtr<IUnknown> object;
           return rack->GetObject(o.bstrVal, &IID_IOptionsNode, object.Receive());
         },
         S_OK},
        {"GetItemByName",
         [this] {
           ATL::CComVariant item;
           return data->GetItemByName(runOpt, item.Receive());
         },
         S_OK},
        {"LocateFile",
         [this] {
           ATL::CComBSTR located;
           ATL::CComBSTR extra;
           return locator->LocateFile(o.bstrVal, 1, located.Receive(), extra.Receive());
         },
         S_OK},
    };
  }

  ATL::CComPtr<CHostOptionsNode> root;
  std::shared_ptr<CHostCallLog> log;
  ATL::CComPtr<CHostOptionsNode> child;
  ATL::CComPtr<CHostObjectRack> rack;
  ATL::CComPtr<CHostDataObj> data;
  ATL::CComPtr<CHostFileLocator> locator;
  // The call inputs are built once with the fixture, outside any count, so each counted call only
  // passes them in.
  ATL::CComVariant c = ATL::CComVariant(OLESTR("c"));
  ATL::CComVariant v = ATL::CComVariant(OLESTR("v"));
  ATL::CComVariant o = ATL::CComVariant(OLESTR("o"));
  ATL::CComVariant one = HostI4(1);
  ATL::CComBSTR missing = ATL::CComBSTR(OLESTR("zz"));
  ATL::CComBSTR runOpt = ATL::CComBSTR(OLESTR("RUN_OPT"));
};

TEST_F(UnrecordedCallsTest, AnswerAsRecordedOnesAndBuildNoRecord) {
  if (!velmora_test::CAllocationCount::Works()) GTEST_SKIP() << "operator new is not this program's (Valgrind)";
  log->KeepRecords(false);
  // Calls() is built before the loop, outside every count.
  for (const Call& call : Calls()) {
    HRESULT hr = E_FAIL;
    size_t allocated = 0;
    {
      const velmora_test::CAllocationCount count;
      hr = call.make();
      allocated = count.Count();
    }
    EXPECT_HR(call.answer, hr) << call.name;
    EXPECT_EQ(0u, allocated) << call.name;
  }
  EXPECT_TRUE(log->All().empty());
  // The SetValue case wrote 1 over the 0 put in the constructor: an unrecorded call still changes
  // the node.
  EXPECT_EQ(HostVariantText(one), HostVariantText(child->PeekValue(OLESTR("v"))));

  // The texts were the record's: kept, the same calls allocate for them.
  log->KeepRecords(true);
  size_t allocated = 0;
  // Each body opens its own count; their sum is what the records cost.
  for (const Call& call : Calls()) {
    const velmora_test::CAllocationCount count;
    (void)call.make();  // answered as above
    allocated += count.Count();
  }
  EXPECT_LT(0u, allocated);
  // One record per call: eleven calls, eleven records.
  EXPECT_EQ(Calls().size(), log->All().size());
}

TEST_F(UnrecordedCallsTest, PlannedFaultsAreMetWithoutRecords) {
  log->KeepRecords(false);
  log->StartCounting();
  // Counted calls are numbered from 0, so fault 1 falls on the second call, GetNode, which answers
  // E_ACCESSDENIED instead of S_OK while the first answers as usual.
  log->PlanFault(1, CHostCallFault{HostFaultKind::Fail, E_ACCESSDENIED});
  const std::vector<Call> calls = Calls();
  EXPECT_HR(calls[0].answer, calls[0].make());
  EXPECT_HR(E_ACCESSDENIED, calls[1].make());
  EXPECT_TRUE(log->FaultMet());
  EXPECT_FALSE(log->FaultedCall().has_value()) << "no record of it was made";
  // Both calls are counted though neither left a record.
  EXPECT_EQ(2u, log->CountedCalls());
  EXPECT_TRUE(log->All().empty());
  log->StopCounting();
}

}  // namespace
