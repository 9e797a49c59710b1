// The object rack: GetObject must hand out the interface asked for, with
// exactly one reference, or the add-in's tests would pass on a wrong cast.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/data_obj.h"
#include "host/object_rack.h"
#include "host/options_node.h"
#include "live_objects.h"
#include "tests/support/hresult.h"

namespace {

using Texts = std::vector<std::string>;

// Each test starts with a rack that holds one data object under the name "Data", while the fixture
// keeps its own reference to both, so a test can count the references a rack call adds or drops.
class ObjectRackTest : public HostObjectsTest {
 protected:
  ObjectRackTest() {
    rack = CHostObjectRack::Create();
    // The data object is given the rack's log, so the calls of both land in one log and can be
    // checked in order.
    data = CHostDataObj::Create(rack->Log());
    rack->PutObject(OLESTR("Data"), static_cast<IDataObj*>(data));
  }

  ATL::CComPtr<CHostObjectRack> rack;
  ATL::CComPtr<CHostDataObj> data;
  const ATL::CComBSTR dataName{OLESTR("Data")};
};

TEST_F(ObjectRackTest, GetObjectQueriesTheStoredObjectForTheRequestedInterface) {
  const ULONG before = data->RefCount();
  IUnknown* object = nullptr;
  ASSERT_HR(S_OK, rack->GetObject(dataName, &IID_IDataObj, &object));
  EXPECT_EQ(object, static_cast<IDataObj*>(data.p));
  EXPECT_EQ(data->RefCount(), before + 1);
  object->Release();

  ASSERT_HR(S_OK, rack->GetObject(dataName, &IID_IDispatch, &object));
  EXPECT_EQ(object, static_cast<IDispatch*>(data.p));
  object->Release();

  object = reinterpret_cast<IUnknown*>(&object);  // whatever was there is overwritten
  EXPECT_HR(E_NOINTERFACE, rack->GetObject(dataName, &IID_IOptionsNode, &object));
  EXPECT_EQ(object, nullptr);
  // "data" differs from "Data" only in case, and the rack still answers kMissingObject, so rack
  // names are matched case by case, unlike option nodes.
  EXPECT_HR(CHostObjectRack::kMissingObject, rack->GetObject(ATL::CComBSTR(OLESTR("data")), &IID_IUnknown, &object));
  EXPECT_EQ(object, nullptr);
  // Neither failed call kept a reference.
  EXPECT_EQ(data->RefCount(), before);

  // Successful calls are logged bare; failed ones end with "->" and the result in hex, where
  // kMissingObject shows as 0x80070057.
  EXPECT_EQ(rack->Log()->Texts(), (Texts{"GetObject(Data, IDataObj)", "GetObject(Data, IDispatch)",
                                         "GetObject(Data, IOptionsNode) -> 0x80004002",
                                         "GetObject(data, IUnknown) -> 0x80070057"}));
}

TEST_F(ObjectRackTest, SetObjectAndRemoveObjectHoldAndDropAReference) {
  ATL::CComPtr<CHostOptionsNode> node = CHostOptionsNode::CreateRoot(OLESTR("Node"));
  ASSERT_HR(S_OK, rack->SetObject(ATL::CComBSTR(OLESTR("Node")), static_cast<IOptionsNode*>(node)));
  // One reference is the test's and one is the rack's.
  EXPECT_EQ(node->RefCount(), 2u);
  EXPECT_EQ(rack->ObjectNames(), (Texts{"Data", "Node"}));
  // A null object is refused with E_POINTER, and only "Data" and "Node" are listed.
  EXPECT_HR(E_POINTER, rack->SetObject(ATL::CComBSTR(OLESTR("Null")), nullptr));

  ASSERT_HR(S_OK, rack->RemoveObject(ATL::CComBSTR(OLESTR("Node"))));
  // Removing the object drops the rack's reference; removing it a second time finds nothing.
  EXPECT_EQ(node->RefCount(), 1u);
  EXPECT_HR(CHostObjectRack::kMissingObject, rack->RemoveObject(ATL::CComBSTR(OLESTR("Node"))));
}

TEST_F(ObjectRackTest, GetObjectFailsOrAnswersNullOnDemand) {
  // The failure applies to one call under the name "Data", then lapses.
  rack->FailOperation(HostOperation::GetObject, E_ACCESSDENIED, HostFailTimes::Once, OLESTR("Data"));
  IUnknown* object = nullptr;
  EXPECT_HR(E_ACCESSDENIED, rack->GetObject(dataName, &IID_IDataObj, &object));
  EXPECT_EQ(object, nullptr);

  // From here GetObject reports S_OK but hands back null.
  rack->AnswerNullObject(OLESTR("Data"));
  EXPECT_HR(S_OK, rack->GetObject(dataName, &IID_IDataObj, &object));
  EXPECT_EQ(object, nullptr);

  // ClearFailures removes the null answer as well, so the next call returns the real object.
  rack->ClearFailures();
  ASSERT_HR(S_OK, rack->GetObject(dataName, &IID_IDataObj, &object));
  ASSERT_NE(object, nullptr);
  object->Release();
  EXPECT_EQ(rack->Log()->Texts({HostOperation::GetObject}), (Texts{"GetObject(Data, IDataObj) -> 0x80070005",
                                                      "GetObject(Data, IDataObj)", "GetObject(Data, IDataObj)"}));
}

TEST_F(ObjectRackTest, ReleasingTheRackReleasesWhatItHolds) {
  const LONG liveBefore = CHostObjectCounter::Live();
  ATL::CComPtr<CHostObjectRack> other = CHostObjectRack::Create();
  other->PutObject(OLESTR("Tree"), static_cast<IOptionsNode*>(CHostOptionsNode::CreateRoot(OLESTR("Tree"))));
  // Two more live objects: the rack and the node, which has no other holder once the statement
  // ends.
  EXPECT_EQ(CHostObjectCounter::Live(), liveBefore + 2);
  other.Release();
  // Releasing the rack frees the node as well.
  EXPECT_EQ(CHostObjectCounter::Live(), liveBefore);
}

}  // namespace
