// VARIANT ownership: what VariantClear releases and what VariantCopy duplicates.
#include <gtest/gtest.h>

#include "tests/platform/support/platform_test.h"
#include "tests/support/counting_object.h"
#include "tests/support/hresult.h"

namespace platform_test {
namespace {

// VT_I4 is written first so the check can only pass if VariantInit itself stores VT_EMPTY, not
// because the uninitialised VARIANT already held zero.
TEST(Variant, InitMakesEmpty) {
  VARIANT v;
  v.vt = VT_I4;
  VariantInit(&v);
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(VariantClear, FreesTheBstrAndEmpties) {
  VARIANT v;
  v.vt = VT_BSTR;
  // The VARIANT holds the only pointer to this BSTR, so VariantClear is the one place it can be
  // freed.
  v.bstrVal = SysAllocString(OLESTR("owned"));
  EXPECT_HR(S_OK, VariantClear(&v));
  EXPECT_EQ(v.vt, VT_EMPTY);  // the leak check on Linux shows the BSTR went
}

// Each pass adds one reference for the VARIANT to own, so a clear that releases exactly once
// brings the count back to 1. VT_UNKNOWN and VT_DISPATCH share the union slot, so writing pdispVal
// serves both.
TEST(VariantClear, ReleasesTheInterfaceReference) {
  velmora_test::CountingObject object{true, 1};
  for (VARTYPE vt : {VT_UNKNOWN, VT_DISPATCH}) {
    VARIANT v;
    v.vt = vt;
    v.pdispVal = &object;
    object.AddRef();
    EXPECT_HR(S_OK, VariantClear(&v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(object.refs(), 1u) << "vt " << vt;
  }
}

TEST(VariantClear, LeavesWhatAByrefPointsAt) {
  // text owns the string and frees it at scope end. slot is a second pointer to it, which a clear
  // of a byref must neither free nor reset.
  Bstr text(OLESTR("still mine"));
  BSTR slot = text.get();
  velmora_test::CountingObject object{true, 1};
  IUnknown* unknown = &object;

  VARIANT by_bstr;
  by_bstr.vt = VT_BYREF | VT_BSTR;
  by_bstr.pbstrVal = &slot;
  EXPECT_HR(S_OK, VariantClear(&by_bstr));
  EXPECT_EQ(by_bstr.vt, VT_EMPTY);

  VARIANT by_unknown;
  by_unknown.vt = VT_BYREF | VT_UNKNOWN;
  by_unknown.ppunkVal = &unknown;
  EXPECT_HR(S_OK, VariantClear(&by_unknown));

  // These hold only if neither clear touched the referenced BSTR or released the referenced
  // interface. Only the VARIANTs themselves were emptied.
  EXPECT_EQ(slot, text.get());
  EXPECT_EQ(wcscmp(text.get(), OLESTR("still mine")), 0);
  EXPECT_EQ(object.refs(), 1u);
}

TEST(VariantClear, DestroysTheArrayButNotALockedOne) {
  VARIANT v;
  v.vt = VT_ARRAY | VT_BSTR;
  v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
  ASSERT_NE(v.parray, nullptr);
  LONG index = 1;
  Bstr text(OLESTR("cell"));
  // SafeArrayPutElement stores its own copy of a BSTR, so text keeps its string and the array's
  // copy is what a successful clear must free. Element 0 stays null.
  ASSERT_HR(S_OK, SafeArrayPutElement(v.parray, &index, text.get()));

  SAFEARRAY* const array = v.parray;
  ASSERT_HR(S_OK, SafeArrayLock(array));
  EXPECT_HR(DISP_E_ARRAYISLOCKED, VariantClear(&v));
  // A dimension count still reading 1 is taken as the sign that the locked array survived the
  // failed clear.
  EXPECT_EQ(array->cDims, 1u);  // not destroyed
  ASSERT_HR(S_OK, SafeArrayUnlock(array));

  // The documentation does not say what a failed clear leaves in the
  // VARIANT: Wine empties it (and so loses the array), our layer keeps the
  // array in it so that the caller can clear it again once unlocked.
  if (v.vt == (VT_ARRAY | VT_BSTR)) {
    EXPECT_HR(S_OK, VariantClear(&v));
  } else {
    EXPECT_HR(S_OK, SafeArrayDestroy(array));
  }
  // Both branches end with an empty VARIANT. Under Wine the failed clear already emptied it; under
  // the layer the second clear does.
  EXPECT_EQ(v.vt, VT_EMPTY);
}

TEST(VariantClear, RejectsTypesAVariantCannotHold) {
  // Each type is rejected without changing vt. A successful clear, by contrast, sets VT_EMPTY.
  for (VARTYPE vt : {VARTYPE(15), VARTYPE(VT_VECTOR | VT_I4), VARTYPE(0x7FF)}) {
    VARIANT v;
    v.vt = vt;
    v.lVal = 5;
    EXPECT_HR(DISP_E_BADVARTYPE, VariantClear(&v)) << "vt " << vt;
    EXPECT_EQ(v.vt, vt);
  }
}

TEST(VariantCopy, DuplicatesTheBstrKeepingItsByteLength) {
  Variant source;
  source->vt = VT_BSTR;
  // Three bytes is not a whole number of WCHARs. A copy that measured the string in characters
  // would report 2 or 4 from SysStringByteLen instead of 3.
  source->bstrVal = SysAllocStringByteLen("odd", 3);
  Variant copy;
  ASSERT_HR(S_OK, VariantCopy(copy.get(), source.get()));
  ASSERT_EQ(copy->vt, VT_BSTR);
  EXPECT_NE(copy->bstrVal, source->bstrVal);
  EXPECT_EQ(SysStringByteLen(copy->bstrVal), 3u);
  EXPECT_EQ(memcmp(copy->bstrVal, "odd", 3), 0);
}

TEST(VariantCopy, AddsAReferenceToTheInterface) {
  // Counts: 1 at start, 2 after the AddRef for source, 3 after VariantCopy adds one for copy. Each
  // Variant releases its reference when the block ends, giving 1 again.
  velmora_test::CountingObject object{true, 1};
  {
    Variant source;
    source->vt = VT_DISPATCH;
    source->pdispVal = &object;
    object.AddRef();
    Variant copy;
    ASSERT_HR(S_OK, VariantCopy(copy.get(), source.get()));
    EXPECT_EQ(copy->pdispVal, static_cast<IDispatch*>(&object));
    EXPECT_EQ(object.refs(), 3u);
  }
  EXPECT_EQ(object.refs(), 1u);
}

TEST(VariantCopy, ClearsTheDestinationFirst) {
  velmora_test::CountingObject held{true, 1};
  Variant destination;
  destination->vt = VT_UNKNOWN;
  destination->punkVal = &held;
  held.AddRef();
  Variant source;
  source->vt = VT_I4;
  source->lVal = 7;
  // Before copying, VariantCopy clears the old VT_UNKNOWN in destination. That is what brings held
  // back from 2 to 1.
  ASSERT_HR(S_OK, VariantCopy(destination.get(), source.get()));
  EXPECT_EQ(destination->vt, VT_I4);
  EXPECT_EQ(destination->lVal, 7);
  EXPECT_EQ(held.refs(), 1u);
}

TEST(VariantCopy, CopiesTheArrayIndependently) {
  Variant source;
  source->vt = VT_ARRAY | VT_I4;
  source->parray = SafeArrayCreateVector(VT_I4, 0, 3);
  ASSERT_NE(source->parray, nullptr);
  LONG index = 2;
  LONG value = 40;
  // The vector has indices 0 to 2, so index 2 is its last element.
  ASSERT_HR(S_OK, SafeArrayPutElement(source->parray, &index, &value));

  Variant copy;
  ASSERT_HR(S_OK, VariantCopy(copy.get(), source.get()));
  ASSERT_EQ(copy->vt, VT_ARRAY | VT_I4);
  EXPECT_NE(copy->parray, source->parray);
  // The source is changed after the copy. The copy still reading 40 shows it has its own data, not
  // a shared pointer.
  value = 41;
  ASSERT_HR(S_OK, SafeArrayPutElement(source->parray, &index, &value));
  LONG copied = 0;
  ASSERT_HR(S_OK, SafeArrayGetElement(copy->parray, &index, &copied));
  EXPECT_EQ(copied, 40);
}

TEST(VariantCopy, CopiesAByrefAsTheSameReference) {
  LONG target = 3;
  // A plain VARIANT is enough for the source because a byref owns nothing and needs no clearing.
  VARIANT source;
  source.vt = VT_BYREF | VT_I4;
  source.plVal = &target;
  Variant copy;
  ASSERT_HR(S_OK, VariantCopy(copy.get(), &source));
  EXPECT_EQ(copy->vt, VT_BYREF | VT_I4);
  EXPECT_EQ(copy->plVal, &target);
}

TEST(VariantCopy, OntoItselfChangesNothing) {
  Variant v;
  v->vt = VT_BSTR;
  v->bstrVal = SysAllocString(OLESTR("self"));
  const BSTR before = v->bstrVal;
  // The destination is cleared before the copy. Copying onto itself could therefore free the
  // source string first, so the pointer and text are checked as unchanged.
  EXPECT_HR(S_OK, VariantCopy(v.get(), v.get()));
  EXPECT_EQ(v->bstrVal, before);
  EXPECT_EQ(wcscmp(v->bstrVal, OLESTR("self")), 0);
}

TEST(VariantCopy, RejectsABadSourceType) {
  VARIANT source;
  source.vt = 15;
  Variant destination;
  // destination is given a defined VT_I4 value before the failing copy. Only the HRESULT is
  // checked.
  destination->vt = VT_I4;
  destination->lVal = 9;
  EXPECT_HR(DISP_E_BADVARTYPE, VariantCopy(destination.get(), &source));
}

}  // namespace
}  // namespace platform_test
