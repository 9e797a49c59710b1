// The add-in object's identity: which interfaces it answers, and which not.
#include <gtest/gtest.h>

#include <atlbase.h>
#include <atlcom.h>

#include "addin/velmora_obj.h"
#include "tests/support/hresult.h"

using ATL::CComBSTR;
using ATL::CComObject;
using ATL::CComPtr;
using ATL::QueryTo;

namespace {

class VelmoraObjTest : public testing::Test {
 protected:
  // CComPtr assignment adds a reference, and object_ then keeps the object alive for the whole
  // test.
  void SetUp() override {
    CComObject<CVelmoraObj>* object = nullptr;
    ASSERT_HR(S_OK, CComObject<CVelmoraObj>::CreateInstance(&object));
    object_ = object;
  }

  // EXPECT is used rather than ASSERT because ASSERT cannot return a value; on failure result
  // stays null, and the caller's comparison then fails too.
  CComPtr<IUnknown> Query(REFIID iid) {
    CComPtr<IUnknown> result;
    // Receive releases anything already held and gives the address for QueryInterface to fill, so
    // result owns the one reference that comes back.
    EXPECT_HR(S_OK, object_->QueryInterface(iid, reinterpret_cast<void**>(result.Receive())));
    return result;
  }

  CComPtr<CComObject<CVelmoraObj>> object_;
};

TEST_F(VelmoraObjTest, StartupClientInterfacesShareOnePointer) {
  // Query returns the interface pointer itself, typed as IUnknown and not queried again, so
  // equality here means the three IIDs hand out the identical pointer and not merely the same
  // object.
  CComPtr<IUnknown> one = Query(IID_IStartupClient);
  EXPECT_EQ(one, Query(IID_IStartupClient2));
  EXPECT_EQ(one, Query(IID_IStartupClient3));
}

TEST_F(VelmoraObjTest, IUnknownIsTheDefaultInterface) {
  CComPtr<IUnknown> unknown = Query(IID_IUnknown);
  // IVelmoraObj is answered with the same pointer as IUnknown.
  EXPECT_EQ(unknown, Query(IID_IVelmoraObj));
  // Every interface leads back to the same identity.
  const IID* const others[] = {&IID_IAddinObject, &IID_IStartupClient, &IID_IBCStartupClnt, &IID_IVelmoraHooks,
                               &IID_IObjectRackClient};
  // These interfaces may come back as different pointers, so identity is checked by querying
  // IUnknown from each one and comparing the result with the canonical pointer.
  for (const IID* iid : others) {
    CComPtr<IUnknown> part = Query(*iid);
    CComPtr<IUnknown> back;
    ASSERT_HR(S_OK, QueryTo(part, back));
    EXPECT_EQ(unknown, back);
  }
}

TEST_F(VelmoraObjTest, AnswersNothingOutsideItsTable) {
  const IID* const refused[] = {&IID_IDispatch,      &IID_IObjectRackProvider, &IID_IAddinObject2, &IID_IAddinObject3,
                                &IID_IAddinObject4,  &IID_IDataObj,            &IID_IClassFactory};
  for (const IID* iid : refused) {
    // The out pointer starts non-null so the test can see a refused query clear it, rather than
    // leave it untouched.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_HR(E_NOINTERFACE, object_->QueryInterface(*iid, &out));
    EXPECT_EQ(nullptr, out);
  }
  // A null place for the result is refused with E_POINTER, even for IUnknown, which every object
  // answers.
  EXPECT_HR(E_POINTER, object_->QueryInterface(IID_IUnknown, nullptr));
}

TEST_F(VelmoraObjTest, QueryInterfaceTakesOneReference) {
  // AddRef followed by Release leaves the count unchanged and returns it; for example, a count of
  // 1 goes to 2 and back, and 1 is returned.
  const auto refs = [this] {
    object_->AddRef();
    return object_->Release();
  };
  const ULONG before = refs();
  {
    CComPtr<IUnknown> hooks = Query(IID_IVelmoraHooks);
    // The extra reference is the one Query took for hooks, and it goes when hooks leaves the
    // block.
    EXPECT_EQ(before + 1, refs());
  }
  EXPECT_EQ(before, refs());
}

TEST_F(VelmoraObjTest, ExternalSetHooksIsNotHandled) {
  CComPtr<IVelmoraHooks> hooks;
  ASSERT_HR(S_OK, object_->QueryInterface(IID_IVelmoraHooks, reinterpret_cast<void**>(hooks.Receive())));
  CComBSTR text(OLESTR("x"));
  EXPECT_HR(E_NOTIMPL, hooks->External_SetHooks(1, text, text, text, 1, 1));
  // Null texts and zero flags give the same E_NOTIMPL as real arguments, so the result does not
  // depend on what is passed in.
  EXPECT_HR(E_NOTIMPL, hooks->External_SetHooks(0, nullptr, nullptr, nullptr, 0, 0));
}

}  // namespace
