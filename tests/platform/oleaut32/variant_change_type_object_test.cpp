// VariantChangeType beyond the value table: objects and their value
// property, in-place conversion, byref sources, and what a failed
// conversion leaves in the destination.
#include <gtest/gtest.h>

#include "tests/platform/support/platform_test.h"
#include "tests/support/counting_object.h"
#include "tests/support/hresult.h"

namespace platform_test {
namespace {

// Each test wraps the one object_ in Variants, so TearDown can check that every reference a
// conversion took was given back.
class ObjectConversion : public testing::Test {
 protected:
  // Runs after the test body's Variants are destroyed; any count other than 1 means AddRef and
  // Release calls did not balance.
  void TearDown() override { EXPECT_EQ(object_.refs(), 1u) << "a conversion kept or lost a reference"; }

  // A VARIANT holding a new reference on the test object.
  void Hold(VARTYPE vt, Variant* v) {
    (*v)->vt = vt;
    (*v)->pdispVal = &object_;
    // The Variant now owns this reference, and TearDown expects it to be released along with the
    // Variant.
    object_.AddRef();
  }

  velmora_test::CountingObject object_{true, 1};
};

TEST_F(ObjectConversion, DispatchConvertsThroughItsValueProperty) {
  object_.SetValue(42);
  Variant source;
  Hold(VT_DISPATCH, &source);
  Variant result;
  // The expected 42 can only come from the object, so invokes() must show at least one call into
  // it.
  ASSERT_HR(S_OK, VariantChangeType(result.get(), source.get(), 0, VT_I4));
  EXPECT_EQ(result->vt, VT_I4);
  EXPECT_EQ(result->lVal, 42);
  EXPECT_GE(object_.invokes(), 1);
}

TEST_F(ObjectConversion, ValuePropertyIsConvertedOnward) {
  // The value property yields the text "17", which the call then parses as it would a VT_BSTR
  // source.
  object_.SetText(OLESTR("17"));
  Variant source;
  Hold(VT_DISPATCH, &source);
  Variant result;
  ASSERT_HR(S_OK, VariantChangeType(result.get(), source.get(), 0, VT_I4));
  EXPECT_EQ(result->lVal, 17);
}

TEST_F(ObjectConversion, NoValuePropFlagRefusesTheObject) {
  object_.SetValue(42);
  Variant source;
  Hold(VT_DISPATCH, &source);
  Variant result;
  // VARIANT_NOVALUEPROP forbids reading the value property, so the object must never be invoked
  // and the result is a type mismatch.
  EXPECT_HR(DISP_E_TYPEMISMATCH, VariantChangeType(result.get(), source.get(), VARIANT_NOVALUEPROP, VT_I4));
  EXPECT_EQ(object_.invokes(), 0);
}

TEST_F(ObjectConversion, UnknownToDispatchKeepsTheObject) {
  Variant source;
  Hold(VT_UNKNOWN, &source);
  Variant result;
  ASSERT_HR(S_OK, VariantChangeType(result.get(), source.get(), 0, VT_DISPATCH));
  EXPECT_EQ(result->vt, VT_DISPATCH);
  EXPECT_EQ(result->pdispVal, static_cast<IDispatch*>(&object_));
  // The 3 is the baseline 1 that TearDown expects, plus 1 owned by source and 1 added for the copy
  // in result.
  EXPECT_EQ(object_.refs(), 3u);
}

TEST(ObjectConversionWithoutDispatch, UnknownWithoutIDispatchHasNoValueAndIsNoDispatch) {
  velmora_test::CountingObject object(false, 1);
  {
    Variant source;
    source->vt = VT_UNKNOWN;
    source->punkVal = &object;
    object.AddRef();
    Variant result;
    EXPECT_HR(DISP_E_TYPEMISMATCH, VariantChangeType(result.get(), source.get(), 0, VT_I4));
    // VT_DISPATCH needs the IDispatch interface, which this object lacks, so the call returns
    // E_NOINTERFACE rather than a type mismatch.
    EXPECT_HR(E_NOINTERFACE, VariantChangeType(result.get(), source.get(), 0, VT_DISPATCH));
  }
  EXPECT_EQ(object.refs(), 1u);
}

TEST(NullObjectConversion, NullObjectHasNoValueButConvertsBetweenInterfaces) {
  Variant source;
  source->vt = VT_DISPATCH;
  source->pdispVal = nullptr;
  Variant result;
  // A null pointer has no value property to read, which is reported as DISP_E_BADVARTYPE; a
  // conversion between interfaces just carries the null over.
  EXPECT_HR(DISP_E_BADVARTYPE, VariantChangeType(result.get(), source.get(), 0, VT_I4));
  ASSERT_HR(S_OK, VariantChangeType(result.get(), source.get(), 0, VT_UNKNOWN));
  EXPECT_EQ(result->vt, VT_UNKNOWN);
  EXPECT_EQ(result->punkVal, nullptr);
}

TEST(VariantChangeTypeInPlace, ReplacesTheSourceAndFreesItsBstr) {
  Variant v;
  v->vt = VT_BSTR;
  v->bstrVal = SysAllocString(OLESTR(" 12 "));
  ASSERT_HR(S_OK, VariantChangeType(v.get(), v.get(), 0, VT_I4));
  EXPECT_EQ(v->vt, VT_I4);
  EXPECT_EQ(v->lVal, 12);
}

TEST(VariantChangeTypeInPlace, IntegerToText) {
  Variant v;
  v->vt = VT_I4;
  v->lVal = 2024;
  ASSERT_HR(S_OK, VariantChangeType(v.get(), v.get(), 0, VT_BSTR));
  ASSERT_EQ(v->vt, VT_BSTR);
  EXPECT_EQ(wcscmp(v->bstrVal, OLESTR("2024")), 0) << Narrow(v->bstrVal);
}

TEST(VariantChangeTypeInPlace, FailureLeavesTheSourceIntact) {
  Variant v;
  v->vt = VT_BSTR;
  v->bstrVal = SysAllocString(OLESTR("not a number"));
  // Kept so the test can show that the failed in-place call neither reallocates nor frees the
  // string.
  const BSTR before = v->bstrVal;
  EXPECT_HR(DISP_E_TYPEMISMATCH, VariantChangeType(v.get(), v.get(), 0, VT_I4));
  EXPECT_EQ(v->vt, VT_BSTR);
  EXPECT_EQ(v->bstrVal, before);
  EXPECT_EQ(wcscmp(v->bstrVal, OLESTR("not a number")), 0);
}

TEST(VariantChangeType, FailureLeavesTheDestinationUnchanged) {
  Variant destination;
  destination->vt = VT_I4;
  destination->lVal = 99;
  Variant source;
  source->vt = VT_R8;
  source->dblVal = 1e20;
  // 1e20 is far past INT32_MAX; the destination keeps its old VT_I4 99 instead of being cleared.
  EXPECT_HR(DISP_E_OVERFLOW, VariantChangeType(destination.get(), source.get(), 0, VT_I4));
  EXPECT_EQ(destination->vt, VT_I4);
  EXPECT_EQ(destination->lVal, 99);
}

TEST(VariantChangeType, SuccessClearsWhatTheDestinationHeld) {
  velmora_test::CountingObject held{true, 1};
  {
    Variant destination;
    destination->vt = VT_UNKNOWN;
    destination->punkVal = &held;
    held.AddRef();
    Variant source;
    source->vt = VT_I2;
    source->iVal = 5;
    // On success the old content of the destination is cleared, which releases its reference on
    // held, so the count is back to 1 inside the block.
    ASSERT_HR(S_OK, VariantChangeType(destination.get(), source.get(), 0, VT_I4));
    EXPECT_EQ(destination->lVal, 5);
    EXPECT_EQ(held.refs(), 1u);
  }
}

TEST(VariantChangeType, ByrefSourceIsReadThroughItsReference) {
  double real = 6.5;
  // This is a plain VARIANT that is never cleared, because its byref members only point at locals
  // owned elsewhere.
  VARIANT source;
  source.vt = VT_BYREF | VT_R8;
  source.pdblVal = &real;
  Variant result;
  ASSERT_HR(S_OK, VariantChangeType(result.get(), &source, 0, VT_I4));
  EXPECT_EQ(result->vt, VT_I4);
  // 6.5 rounds half to even, so the result is 6.
  EXPECT_EQ(result->lVal, 6);

  Bstr text(OLESTR("31"));
  BSTR slot = text.get();
  source.vt = VT_BYREF | VT_BSTR;
  source.pbstrVal = &slot;
  ASSERT_HR(S_OK, VariantChangeType(result.get(), &source, 0, VT_I4));
  EXPECT_EQ(result->lVal, 31);
  // The conversion reads through pbstrVal and neither replaces nor frees the BSTR in slot.
  EXPECT_EQ(slot, text.get());
}

TEST(VariantChangeType, ByrefToTheSameTypeCopiesTheValue) {
  Bstr text(OLESTR("copy me"));
  BSTR slot = text.get();
  VARIANT source;
  source.vt = VT_BYREF | VT_BSTR;
  source.pbstrVal = &slot;
  Variant result;
  ASSERT_HR(S_OK, VariantChangeType(result.get(), &source, 0, VT_BSTR));
  ASSERT_EQ(result->vt, VT_BSTR);
  // A byref source converted to its own base type yields a new BSTR, not the pointer it refers to.
  EXPECT_NE(result->bstrVal, text.get());
  EXPECT_EQ(wcscmp(result->bstrVal, OLESTR("copy me")), 0);
}

}  // namespace
}  // namespace platform_test
