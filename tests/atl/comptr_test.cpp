// CComPtr: every way a reference comes in or goes out keeps the count
// balanced.
#include <gtest/gtest.h>

#include <atlbase.h>

#include <utility>

#include "tests/support/counting_object.h"
#include "tests/support/hresult.h"

using ATL::CComPtr;

namespace {

using velmora_test::CountingObject;
using velmora_test::TwoCountingObjectsTest;

// An out-parameter function as the host's methods are: hands out one new
// reference.
HRESULT GetObject(CountingObject* object, IUnknown** out) {
  *out = object->unknown();
  (*out)->AddRef();
  // Adds a reference before returning, as an out-parameter method must, so the caller owns exactly
  // one reference.
  return S_OK;
}

// a_ and b_ begin each test with no references, as the first count checks in each test show.
class CComPtrTest : public TwoCountingObjectsTest {};

TEST_F(CComPtrTest, ConstructionAndCopiesCountReferences) {
  {
    CComPtr<IUnknown> empty;
    // Built from null, the pointer holds nothing and AddRef is never called.
    CComPtr<IUnknown> from_null(static_cast<IUnknown*>(nullptr));
    EXPECT_TRUE(!empty);
    EXPECT_TRUE(!from_null);

    CComPtr<IUnknown> first(a_.unknown());
    EXPECT_EQ(1u, a_.refs());
    EXPECT_FALSE(!first);
    // A copy adds a reference, taking a_ from 1 to 2.
    CComPtr<IUnknown> copy(first);
    EXPECT_EQ(2u, a_.refs());
    EXPECT_EQ(first.p, copy.p);

    // A move transfers the reference without an AddRef, so the count stays at 2.
    CComPtr<IUnknown> moved(std::move(copy));
    EXPECT_EQ(2u, a_.refs());
    EXPECT_EQ(nullptr, copy.p);  // NOLINT: the moved-from state is defined
    EXPECT_EQ(a_.unknown(), static_cast<IUnknown*>(moved));
  }
  // Leaving the block releases every reference, bringing the count back to 0.
  EXPECT_EQ(0u, a_.refs());
}

TEST_F(CComPtrTest, AssignmentReleasesTheOldAndAddsTheNew) {
  CComPtr<IUnknown> first(a_.unknown());
  CComPtr<IUnknown> second(b_.unknown());

  // a_ loses first's reference and drops to 0, while b_ gains one and goes to 2.
  first = second;
  EXPECT_EQ(0u, a_.refs());
  EXPECT_EQ(2u, b_.refs());

  // A raw pointer assignment adds a reference to a_ and releases first's reference to b_.
  first = a_.unknown();
  EXPECT_EQ(1u, a_.refs());
  EXPECT_EQ(1u, b_.refs());

  // Move assignment releases the b_ that second held and takes a_'s reference without an AddRef.
  second = std::move(first);
  EXPECT_EQ(1u, a_.refs());
  EXPECT_EQ(0u, b_.refs());
  EXPECT_EQ(nullptr, first.p);  // NOLINT

  // Assigning null releases the last reference to a_.
  second = static_cast<IUnknown*>(nullptr);
  EXPECT_EQ(0u, a_.refs());
}

TEST_F(CComPtrTest, AssigningWhatIsHeldChangesNothing) {
  CComPtr<IUnknown> held(a_.unknown());
  CComPtr<IUnknown> other(held);
  ASSERT_EQ(2u, a_.refs());

  // Every form assigns the pointer already held, and none may leave the count changed; the last
  // line checks the live count against the recorded totals of AddRef and Release calls.
  held = held;
  held = std::move(held);
  held = held.p;
  held = other;
  EXPECT_EQ(2u, a_.refs());
  EXPECT_EQ(a_.unknown(), held.p);
  EXPECT_EQ(a_.addrefs() - a_.releases(), a_.refs());
}

TEST_F(CComPtrTest, AttachTakesOverAReferenceAndDetachHandsItOut) {
  CComPtr<IUnknown> ptr(b_.unknown());
  a_.AddRef();  // the reference Attach takes over
  ptr.Attach(a_.unknown());
  // Attach takes over the extra reference without adding one, and it releases b_.
  EXPECT_EQ(1u, a_.refs());
  EXPECT_EQ(0u, b_.refs());

  // Detach hands out the reference without releasing it, so the caller must Release it.
  IUnknown* detached = ptr.Detach();
  EXPECT_EQ(nullptr, ptr.p);
  EXPECT_EQ(a_.unknown(), detached);
  EXPECT_EQ(1u, a_.refs());
  detached->Release();
}

// Attaching the pointer already held still hands over a second reference,
// which the smart pointer must not keep.
TEST_F(CComPtrTest, AttachOfTheHeldPointerKeepsOneReference) {
  // Worked count: 1 from the constructor, 2 after the manual AddRef, then Attach of the same
  // pointer drops the duplicate, leaving 1.
  CComPtr<IUnknown> ptr(a_.unknown());
  a_.AddRef();
  ptr.Attach(a_.unknown());
  EXPECT_EQ(1u, a_.refs());
  EXPECT_EQ(a_.unknown(), ptr.p);

  // Attaching null releases what was held.
  ptr.Attach(nullptr);
  EXPECT_EQ(0u, a_.refs());
}

TEST_F(CComPtrTest, ReceiveReleasesWhatIsHeld) {
  CComPtr<IUnknown> ptr(b_.unknown());
  // Receive releases b_ at once and returns the address of p, which is now null.
  IUnknown** slot = ptr.Receive();
  EXPECT_EQ(0u, b_.refs());
  EXPECT_EQ(nullptr, *slot);

  ASSERT_HR(S_OK, GetObject(&a_, ptr.Receive()));
  EXPECT_EQ(1u, a_.refs());
  ASSERT_HR(S_OK, GetObject(&a_, ptr.Receive()));  // the first reference is not leaked
  EXPECT_EQ(1u, a_.refs());
  EXPECT_EQ(a_.unknown(), ptr.p);
}

TEST_F(CComPtrTest, CopyToAddsAReferenceForTheCaller) {
  CComPtr<IUnknown> ptr(a_.unknown());
  // A null target is refused with E_POINTER, and no reference is added.
  EXPECT_HR(E_POINTER, ptr.CopyTo(nullptr));
  EXPECT_EQ(1u, a_.refs());

  IUnknown* copy = nullptr;
  ASSERT_HR(S_OK, ptr.CopyTo(&copy));
  EXPECT_EQ(a_.unknown(), copy);
  EXPECT_EQ(2u, a_.refs());
  copy->Release();

  CComPtr<IUnknown> empty;
  // none is preset to b_'s pointer so the test sees null written; b_'s count is untouched because
  // none held no reference.
  IUnknown* none = b_.unknown();
  EXPECT_HR(S_OK, empty.CopyTo(&none));
  EXPECT_EQ(nullptr, none);
}

TEST_F(CComPtrTest, QueryInterfaceAddsAReferenceOnlyOnSuccess) {
  CComPtr<IUnknown> ptr(a_.unknown());
  IDispatch* dispatch = nullptr;
  ASSERT_HR(S_OK, ptr.QueryInterface(&dispatch));
  EXPECT_EQ(a_.dispatch(), dispatch);
  EXPECT_EQ(2u, a_.refs());
  dispatch->Release();

  // factory is preset to a non-null dummy so the test sees it cleared; the failed query adds no
  // reference to a_.
  IClassFactory* factory = reinterpret_cast<IClassFactory*>(&b_);
  EXPECT_HR(E_NOINTERFACE, ptr.QueryInterface(&factory));
  EXPECT_EQ(nullptr, factory);
  EXPECT_EQ(1u, a_.refs());

  EXPECT_HR(E_POINTER, ptr.QueryInterface(static_cast<IDispatch**>(nullptr)));

  // An empty CComPtr refuses with E_POINTER and still clears the out pointer.
  CComPtr<IUnknown> empty;
  dispatch = a_.dispatch();
  EXPECT_HR(E_POINTER, empty.QueryInterface(&dispatch));
  EXPECT_EQ(nullptr, dispatch);
}

TEST_F(CComPtrTest, CallsGoToTheHeldObject) {
  CComPtr<IDispatch> ptr(a_.dispatch());
  // count is preset to 7, so reading 0 shows the call reached a_'s GetTypeInfoCount.
  UINT count = 7;
  EXPECT_HR(S_OK, ptr->GetTypeInfoCount(&count));
  EXPECT_EQ(0u, count);
  CComPtr<IDispatch> same(a_.dispatch());
  EXPECT_TRUE(ptr == same);
  // Release drops the reference and nulls p, and a second Release does nothing; a_ keeps only the
  // reference held by same, so the count is 1.
  ptr.Release();
  EXPECT_EQ(nullptr, ptr.p);
  ptr.Release();  // empty: nothing
  EXPECT_EQ(1u, a_.refs());
}

}  // namespace
