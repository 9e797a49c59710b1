// The add-in's side of the rack protocol: the rack it keeps, its references,
// and the hook settings it opens and releases with it.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <atlcom.h>

#include "addin/velmora_obj.h"
#include "host/object_rack.h"
#include "host/options_node.h"
#include "tests/host/live_objects.h"
#include "tests/support/hresult.h"

using ATL::CComObject;
using ATL::CComPtr;

namespace {

// The rack holds an options tree under "TestOptions", with a "Hooks" child and a
// "HooksMgr/DllInjector/ALWAYS" path. These are the nodes the add-in's hook configurator opens
// when it is given the rack.
class RackClientTest : public HostObjectsTest {
 protected:
  void SetUp() override {
    CComObject<CVelmoraObj>* object = nullptr;
    ASSERT_HR(S_OK, CComObject<CVelmoraObj>::CreateInstance(&object));
    object_ = object;
    ASSERT_HR(S_OK, object_.QueryInterface(client_.Receive()));
    root_ = CHostOptionsNode::CreateRoot(OLESTR("TestOptions"));
    hooks_ = root_->AddChild(OLESTR("Hooks"));
    always_ = root_->AddChildPath(OLESTR("HooksMgr/DllInjector/ALWAYS"));
    rack_ = CHostObjectRack::Create();
    // The tree is stored under the name the add-in looks up. ARackWithoutOptionsIsStillAccepted
    // makes that lookup fail.
    rack_->PutObject(OLESTR("TestOptions"), root_);
  }

  CComPtr<CComObject<CVelmoraObj>> object_;
  CComPtr<IObjectRackClient> client_;
  CComPtr<CHostOptionsNode> root_;
  CComPtr<CHostOptionsNode> hooks_;
  CComPtr<CHostOptionsNode> always_;
  CComPtr<CHostObjectRack> rack_;
};

TEST_F(RackClientTest, GetRackBeforeAnySetRackIsEmpty) {
  // The output starts as a non-null sentinel, so the test proves GetRack writes null rather than
  // leaving it untouched.
  IObjectRack* rack = reinterpret_cast<IObjectRack*>(1);
  EXPECT_HR(S_OK, client_->GetRack(&rack));
  EXPECT_EQ(nullptr, rack);
  EXPECT_HR(E_POINTER, client_->GetRack(nullptr));
}

TEST_F(RackClientTest, SetRackKeepsOneReferenceHoweverOftenItIsHandedOver) {
  const ULONG before = rack_->RefCount();
  EXPECT_HR(S_OK, client_->SetRack(rack_));
  EXPECT_HR(S_OK, client_->SetRack(rack_));
  // Handing over the same rack twice adds only one reference, not two.
  EXPECT_EQ(before + 1, rack_->RefCount());

  CComPtr<IObjectRack> back;
  // GetRack returns a reference that back now holds, which is why the count rises by one more
  // below.
  EXPECT_HR(S_OK, client_->GetRack(back.Receive()));
  EXPECT_EQ(static_cast<IObjectRack*>(rack_), back);
  EXPECT_EQ(before + 2, rack_->RefCount()) << "GetRack hands out a reference of its own";
}

TEST_F(RackClientTest, SetRackOpensTheHookNodesAndNullReleasesThem) {
  const ULONG hooksBefore = hooks_->RefCount();
  const ULONG rackBefore = rack_->RefCount();
  ASSERT_HR(S_OK, client_->SetRack(rack_));
  EXPECT_TRUE(object_->HookConfigurator().HasHooksNode());
  EXPECT_TRUE(object_->HookConfigurator().HasAlwaysNode());
  // While the rack is set, the add-in holds exactly one reference to the Hooks node.
  EXPECT_EQ(hooksBefore + 1, hooks_->RefCount());

  // A null rack drops the rack and both nodes. Every count returns to its value before the first
  // SetRack, and GetRack then yields null.
  EXPECT_HR(S_OK, client_->SetRack(nullptr));
  EXPECT_FALSE(object_->HookConfigurator().HasHooksNode());
  EXPECT_FALSE(object_->HookConfigurator().HasAlwaysNode());
  EXPECT_EQ(hooksBefore, hooks_->RefCount());
  EXPECT_EQ(rackBefore, rack_->RefCount());
  CComPtr<IObjectRack> back;
  EXPECT_HR(S_OK, client_->GetRack(back.Receive()));
  EXPECT_EQ(nullptr, back);
}

TEST_F(RackClientTest, ARackWithoutOptionsIsStillAccepted) {
  // Every GetObject on the rack now fails with E_FAIL, so the options tree cannot be fetched.
  // SetRack still succeeds and keeps the rack, but opens no hook node.
  rack_->FailOperation(HostOperation::GetObject, E_FAIL);
  EXPECT_HR(S_OK, client_->SetRack(rack_));
  EXPECT_FALSE(object_->HookConfigurator().HasHooksNode());
  CComPtr<IObjectRack> back;
  EXPECT_HR(S_OK, client_->GetRack(back.Receive()));
  EXPECT_EQ(static_cast<IObjectRack*>(rack_), back);
}

TEST_F(RackClientTest, ANewRackReplacesTheOldOne) {
  CComPtr<CHostObjectRack> other = CHostObjectRack::Create();
  const ULONG firstBefore = rack_->RefCount();
  ASSERT_HR(S_OK, client_->SetRack(rack_));
  // Replacing the rack releases the reference held on the first one, so its count returns to where
  // it started.
  ASSERT_HR(S_OK, client_->SetRack(other));
  EXPECT_EQ(firstBefore, rack_->RefCount());
  // The other rack has no "TestOptions": the nodes opened before stay.
  EXPECT_TRUE(object_->HookConfigurator().HasHooksNode());
}

TEST_F(RackClientTest, TheObjectReleasesTheRackAndTheNodesWhenItGoes) {
  ASSERT_HR(S_OK, client_->SetRack(rack_));
  const ULONG rackBefore = rack_->RefCount();
  // Both the interface pointer and the object pointer must go before the object is destroyed. The
  // rack's count then falls by the one reference the object held.
  client_.Release();
  object_.Release();
  EXPECT_EQ(rackBefore - 1, rack_->RefCount());
}

}  // namespace
