// CKexSafeArray: the (row, column) view, ownership and lifetime, Create2D,
// Resize and the copies.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/counting_object.h"
#include "tests/settings/host_list.h"
#include "tests/support/known_deviation.h"
#include "settings/kex_safe_array.h"
#include "tests/support/hresult.h"

namespace {

using velmora_test::CellValue;
using velmora_test::CountingObject;
using velmora_test::MakeList;
using velmora_test::SafeArray;
using velmora_test::Variant;

// Puts a reference to object into cell (row, column) of a VARIANT list, so
// that the object's count shows whether the list is still alive.
void PutObject(SAFEARRAY* psa, LONG row, LONG column, CountingObject& object) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = object.unknown();
  ASSERT_HR(S_OK, velmora_test::PutCell(psa, row, column, &v));
}

// Cell (row, column) read through the wrapper, as VT_I4; -1 when it is not.
LONG ReadI4(CKexSafeArray& array, LONG row, LONG column) {
  Variant v;
  if (FAILED(array.GetElement(v.get(), row, column)) || v->vt != VT_I4) return -1;
  return v->lVal;
}

TEST(KexSafeArrayEmpty, HasNoRowsOneColumnAndRefusesAccess) {
  CKexSafeArray array;
  EXPECT_FALSE(array.IsValid());
  EXPECT_TRUE(array.IsOwner());
  EXPECT_EQ(0u, array.GetRowCount());
  // An empty wrapper reports zero rows but one column, the same column count a one-dimensional
  // array gets in the vector test below.
  EXPECT_EQ(1u, array.GetColumnCount());

  // The out VARIANT is filled with a known I4 first, so the checks after the failed read show that
  // GetElement left it untouched.
  VARIANT out;
  out.vt = VT_I4;
  out.lVal = 7;
  EXPECT_HR(E_UNEXPECTED, array.GetElement(&out, 0, 0));
  EXPECT_EQ(VT_I4, out.vt);
  EXPECT_EQ(7, out.lVal);
  // A null out pointer is not reported as E_POINTER here: the missing array is detected first and
  // gives E_UNEXPECTED.
  EXPECT_HR(E_UNEXPECTED, array.GetElement(nullptr, 0, 0));
  EXPECT_HR(E_UNEXPECTED, array.PutElement(&out, 0, 0));
  // Resize reports the missing array as E_POINTER, unlike the element and lock calls, which give
  // E_UNEXPECTED.
  EXPECT_HR(E_POINTER, array.Resize(3));
  EXPECT_HR(E_UNEXPECTED, array.Lock());
  EXPECT_HR(E_UNEXPECTED, array.Unlock());
  // With nothing held, Detach hands out nullptr and Destroy has nothing to free, so the wrapper
  // stays invalid.
  EXPECT_EQ(nullptr, array.Detach());
  array.Destroy();
  EXPECT_FALSE(array.IsValid());

  // Copying an empty wrapper yields another empty wrapper that still counts as owner, the state a
  // default-constructed one has.
  CKexSafeArray copy(array);
  EXPECT_FALSE(copy.IsValid());
  EXPECT_TRUE(copy.IsOwner());
}

// Whether the cells are VARIANTs is read from the array's own description,
// its features and its cell size together: cells as large as a VARIANT are
// no VARIANTs without FADF_VARIANT, and FADF_VARIANT over cells of another
// size describes no VARIANT either.
TEST(KexSafeArrayHoldsVariants, NeedsTheFeatureAndTheCellSizeTogether) {
  const struct {
    const char* what;
    USHORT features;
    ULONG cellBytes;
    bool holds;
  } cases[] = {
      {"VARIANT cells", FADF_VARIANT, sizeof(VARIANT), true},
      {"cells of a VARIANT's size without FADF_VARIANT", 0, sizeof(VARIANT), false},
      {"FADF_VARIANT over cells of another size", FADF_VARIANT, sizeof(BSTR), false},
      {"BSTR cells", FADF_BSTR, sizeof(BSTR), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SAFEARRAY* psa = nullptr;
    // The descriptor is built by hand so that the feature flags and the cell size can be set
    // apart, which SafeArrayCreate would not allow.
    ASSERT_HR(S_OK, ::SafeArrayAllocDescriptor(2, &psa));
    psa->cbElements = c.cellBytes;
    psa->rgsabound[0] = {2, 0};
    psa->rgsabound[1] = {1, 0};
    ASSERT_HR(S_OK, ::SafeArrayAllocData(psa));
    psa->fFeatures = c.features;
    {
      CKexSafeArray view;
      // Attached as a viewer, so leaving the inner scope does not free psa and the loop can
      // destroy it itself.
      view.Attach(psa, false);
      EXPECT_EQ(c.holds, view.HoldsVariants());
    }
    // Destroyed as raw bytes: the cells were never written.
    psa->fFeatures = 0;
    EXPECT_HR(S_OK, ::SafeArrayDestroy(psa));
  }
  // A default wrapper holds no array, so it cannot hold VARIANTs either.
  EXPECT_FALSE(CKexSafeArray().HoldsVariants());
}

TEST(KexSafeArrayView, RowsAreTheRightmostDimensionAndCellsAreColumnFirst) {
  // Three rows of two columns, each cell seeded with CellValue(row, column), so reading a cell
  // with row and column swapped gives a mismatch.
  SafeArray list = MakeList(3, 2);
  ASSERT_TRUE(list);
  CKexSafeArray array;
  array.Attach(list.get(), false);

  EXPECT_EQ(3u, array.GetRowCount());
  EXPECT_EQ(2u, array.GetColumnCount());
  for (LONG row = 0; row < 3; ++row) {
    for (LONG column = 0; column < 2; ++column) {
      EXPECT_EQ(CellValue(row, column), ReadI4(array, row, column)) << "row " << row << ", column " << column;
    }
  }
}

TEST(KexSafeArrayView, OneDimensionalArrayHasOneColumnWhoseRowsAllReadElementZero) {
  SafeArray vector = velmora_test::MakeVector(3);
  ASSERT_TRUE(vector);
  CKexSafeArray array;
  array.Attach(vector.get(), false);

  // The single dimension supplies the row count, and the column count falls back to 1 as for an
  // empty wrapper.
  EXPECT_EQ(3u, array.GetRowCount());
  EXPECT_EQ(1u, array.GetColumnCount());
  // The array functions read only the first index, the column.
  for (LONG row = 0; row < 3; ++row) EXPECT_EQ(CellValue(0, 0), ReadI4(array, row, 0)) << "row " << row;
}

// Ownership: what happens to the array when the wrapper goes or lets go.
class KexSafeArrayOwnership : public testing::Test {
 protected:
  // A list whose cell (0, 0) holds a reference to `object`.
  SafeArray MakeWatchedList(CountingObject& object) {
    // Cell (0, 0) is overwritten with the object, so the object's count is 1 while the list lives
    // and 0 once its cells are released.
    SafeArray list = MakeList(2, 2);
    if (list) PutObject(list.get(), 0, 0, object);
    return list;
  }

  CountingObject first_;
  CountingObject second_;
};

TEST_F(KexSafeArrayOwnership, ViewerLeavesTheArrayAliveOwnerDestroysIt) {
  SafeArray viewed = MakeWatchedList(first_);
  ASSERT_TRUE(viewed);
  {
    CKexSafeArray array;
    array.Attach(viewed.get(), false);
    EXPECT_FALSE(array.IsOwner());
  }
  // A count still at 1 after the viewer is gone shows the array was neither destroyed nor had its
  // cells released.
  EXPECT_EQ(1u, first_.refs());
  Variant cell;
  LONG indices[2] = {1, 1};
  EXPECT_HR(S_OK, ::SafeArrayGetElement(viewed.get(), indices, cell.get()));
  EXPECT_EQ(CellValue(1, 1), cell->lVal);
  // Freeing the list through its own holder is what releases the cell, which brings the count to
  // 0.
  viewed.reset();
  EXPECT_EQ(0u, first_.refs());

  SafeArray owned = MakeWatchedList(second_);
  ASSERT_TRUE(owned);
  {
    CKexSafeArray array;
    // release() leaves the wrapper as the only owner, so its destructor must destroy the array,
    // and the count of 0 shows it did.
    array.Attach(owned.release(), true);
  }
  EXPECT_EQ(0u, second_.refs());
}

TEST_F(KexSafeArrayOwnership, AttachDoesNotReleaseTheArrayHeldBefore) {
  SafeArray a = MakeWatchedList(first_);
  SafeArray b = MakeWatchedList(second_);
  ASSERT_TRUE(a && b);
  {
    CKexSafeArray array;
    // The first Attach claims ownership of a, but the second drops a without destroying it, so a
    // is freed once, by its own holder, and its count stays 1.
    array.Attach(a.get(), true);
    array.Attach(b.get(), false);
    EXPECT_EQ(b.get(), array.Get());
  }
  EXPECT_EQ(1u, first_.refs());
  EXPECT_EQ(1u, second_.refs());
}

TEST_F(KexSafeArrayOwnership, DetachHandsTheArrayOutAlive) {
  SafeArray list = MakeWatchedList(first_);
  ASSERT_TRUE(list);
  SAFEARRAY* const psa = list.release();
  SafeArray detached;
  {
    CKexSafeArray array;
    array.Attach(psa, true);
    // Detach leaves the wrapper empty while keeping the owner flag set; the detached holder takes
    // over the only reference.
    detached.reset(array.Detach());
    EXPECT_FALSE(array.IsValid());
    EXPECT_TRUE(array.IsOwner());
  }
  EXPECT_EQ(psa, detached.get());
  EXPECT_EQ(1u, first_.refs());
}

TEST_F(KexSafeArrayOwnership, DestroyUnlocksALockedArrayAndIgnoresOwnership) {
  SafeArray list = MakeWatchedList(first_);
  ASSERT_TRUE(list);
  ASSERT_HR(S_OK, ::SafeArrayLock(list.get()));
  // Two locks, so a single unlock would still leave the array locked and its destruction refused.
  ASSERT_HR(S_OK, ::SafeArrayLock(list.get()));
  ASSERT_EQ(2u, list->cLocks);

  CKexSafeArray array;
  // Handed over as a viewer: if Destroy went by the owner flag, the array would be left alive and
  // first_ would keep its reference.
  array.Attach(list.release(), false);
  array.Destroy();
  EXPECT_FALSE(array.IsValid());
  // The cells are released only once the data is destroyed, which a locked
  // array refuses.
  EXPECT_EQ(0u, first_.refs());
}

TEST_F(KexSafeArrayOwnership, Create2DDestroysAnOwnedArrayAndLetsAViewedOneGo) {
  SafeArray viewed = MakeWatchedList(first_);
  ASSERT_TRUE(viewed);
  CKexSafeArray array;
  array.Attach(viewed.get(), false);
  // Create2D replaces a viewed array without destroying it, so first_ keeps its count of 1 and the
  // wrapper owns the new 1 by 1 array.
  array.Create2D(1, 1, VT_VARIANT);
  EXPECT_TRUE(array.IsOwner());
  EXPECT_NE(viewed.get(), array.Get());
  EXPECT_EQ(1u, first_.refs());

  SafeArray owned = MakeWatchedList(second_);
  ASSERT_TRUE(owned);
  // The 1 by 1 array is destroyed first because Attach does not release the array held before it
  // (see the test above).
  array.Destroy();
  array.Attach(owned.release(), true);
  // This time the held array is owned, so Create2D destroys it and the cell's reference goes,
  // bringing second_ to 0.
  array.Create2D(1, 1, VT_VARIANT);
  EXPECT_EQ(0u, second_.refs());
  EXPECT_TRUE(array.IsValid());
}

TEST_F(KexSafeArrayOwnership, AssignDestroysAnOwnedArrayAndLetsAViewedOneGo) {
  SafeArray source = MakeList(2, 2);
  SafeArray viewed = MakeWatchedList(first_);
  ASSERT_TRUE(source && viewed);

  CKexSafeArray array;
  array.Attach(viewed.get(), false);
  array.Assign(source.get());
  EXPECT_TRUE(array.IsOwner());
  EXPECT_EQ(1u, first_.refs());

  array.Destroy();
  array.Attach(MakeWatchedList(second_).release(), true);
  array.Assign(source.get());
  EXPECT_EQ(0u, second_.refs());

  // Assigning null empties the wrapper and leaves it as owner, the same state as a
  // default-constructed one.
  array.Assign(nullptr);
  EXPECT_FALSE(array.IsValid());
  EXPECT_TRUE(array.IsOwner());
}

TEST_F(KexSafeArrayOwnership, AssignFromTheHeldArrayKeepsItsContent) {
  CKexSafeArray array;
  array.Attach(MakeWatchedList(first_).release(), true);
  // The source is the held array itself, so its content must be copied before the held one goes; a
  // count of 1 shows exactly one array still holds the object.
  array.Assign(array.Get());
  ASSERT_TRUE(array.IsValid());
  EXPECT_EQ(1u, first_.refs());
  EXPECT_EQ(CellValue(1, 1), ReadI4(array, 1, 1));
}

// Copies must not share data with their source.
TEST_F(KexSafeArrayOwnership, CopyAndAssignAreIndependentDeepCopies) {
  SafeArray source = MakeWatchedList(first_);
  ASSERT_TRUE(source);
  CKexSafeArray original;
  original.Attach(source.get(), false);

  CKexSafeArray copied(original);
  CKexSafeArray assigned;
  assigned.Assign(source.get());
  for (CKexSafeArray* copy : {&copied, &assigned}) {
    ASSERT_TRUE(copy->IsValid());
    EXPECT_TRUE(copy->IsOwner());
    EXPECT_NE(source.get(), copy->Get());
    EXPECT_NE(source->pvData, copy->Get()->pvData);
    EXPECT_EQ(2u, copy->GetRowCount());
    EXPECT_EQ(2u, copy->GetColumnCount());
  }
  // Three references: the source's cell plus one for each deep copy of cell (0, 0).
  EXPECT_EQ(3u, first_.refs());

  // The source changes after the copies were made; each copy still reads the old value, so no data
  // is shared.
  ASSERT_HR(S_OK, velmora_test::PutCellI4(source.get(), 1, 0, 999));
  EXPECT_EQ(CellValue(1, 0), ReadI4(copied, 1, 0));
  EXPECT_EQ(CellValue(1, 0), ReadI4(assigned, 1, 0));

  copied.Destroy();
  assigned.Destroy();
  // Destroying both copies releases their references, which leaves only the source's one.
  EXPECT_EQ(1u, first_.refs());
}

// Create2D builds the array SafeArrayCreate would, with VARIANT-sized
// elements whatever the element type.
TEST(KexSafeArrayCreate2D, VariantListMatchesSafeArrayCreate) {
  // SafeArrayCreate takes its bounds in index order, columns first, so {2, 5} matches Create2D(5
  // rows, 2 columns).
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {5, 0}};  // columns, rows
  SafeArray expected(::SafeArrayCreate(VT_VARIANT, 2, bounds));
  ASSERT_TRUE(expected);
  CKexSafeArray array;
  array.Create2D(5, 2, VT_VARIANT);
  ASSERT_TRUE(array.IsValid());
  SAFEARRAY* const actual = array.Get();

  EXPECT_EQ(expected->cDims, actual->cDims);
  EXPECT_EQ(expected->fFeatures, actual->fFeatures);
  EXPECT_EQ(expected->cbElements, actual->cbElements);
  EXPECT_EQ(0u, actual->cLocks);
  EXPECT_NE(nullptr, actual->pvData);
  for (int d = 0; d < 2; ++d) {
    EXPECT_EQ(expected->rgsabound[d].cElements, actual->rgsabound[d].cElements) << "rgsabound " << d;
    EXPECT_EQ(expected->rgsabound[d].lLbound, actual->rgsabound[d].lLbound) << "rgsabound " << d;
  }
  // SafeArrayGetUBound numbers dimensions from 1, so 1 and 2 cover both bounds whatever order the
  // descriptor stores them in.
  for (UINT dim = 1; dim <= 2; ++dim) {
    LONG expected_upper = -1, actual_upper = -2;
    EXPECT_HR(S_OK, ::SafeArrayGetUBound(expected.get(), dim, &expected_upper));
    EXPECT_HR(S_OK, ::SafeArrayGetUBound(actual, dim, &actual_upper));
    EXPECT_EQ(expected_upper, actual_upper) << "dimension " << dim;
  }
  VARTYPE expected_vt = VT_EMPTY, actual_vt = VT_EMPTY;
  EXPECT_HR(S_OK, ::SafeArrayGetVartype(expected.get(), &expected_vt));
  EXPECT_HR(S_OK, ::SafeArrayGetVartype(actual, &actual_vt));
  EXPECT_EQ(expected_vt, actual_vt);
  EXPECT_EQ(::SafeArrayGetElemsize(expected.get()), ::SafeArrayGetElemsize(actual));

  EXPECT_EQ(5u, array.GetRowCount());
  EXPECT_EQ(2u, array.GetColumnCount());
  Variant cell;
  // The last cell, row 4 and column 1, reads as VT_EMPTY, so the new VARIANT cells start out
  // empty.
  EXPECT_HR(S_OK, array.GetElement(cell.get(), 4, 1));
  EXPECT_EQ(VT_EMPTY, cell->vt);
}

struct FeatureCase {
  VARTYPE vt;
  USHORT features;
  ULONG elementSize;
};

// Printed by its fields: GoogleTest's fallback prints the raw bytes, padding included.
void PrintTo(const FeatureCase& c, std::ostream* os) {
  *os << "vt " << c.vt << ", features 0x" << std::hex << c.features << std::dec << ", element size " << c.elementSize;
}

class KexSafeArrayCreate2DFeatures : public testing::TestWithParam<FeatureCase> {};

TEST_P(KexSafeArrayCreate2DFeatures, FeaturesElementSizeAndVartype) {
  const FeatureCase& c = GetParam();
  CKexSafeArray array;
  array.Create2D(3, 2, c.vt);
  ASSERT_TRUE(array.IsValid());
  EXPECT_EQ(c.features, array.Get()->fFeatures);
  EXPECT_EQ(c.elementSize, array.Get()->cbElements);
  EXPECT_EQ(2u, array.Get()->cDims);
  VARTYPE vt = VT_ILLEGAL;
  EXPECT_HR(S_OK, ::SafeArrayGetVartype(array.Get(), &vt));
  EXPECT_EQ(c.vt, vt);
}

// Pointer types get pointer-sized cells and their own feature values; VT_I4, VT_R8 and VT_BOOL all
// get VARIANT-sized cells and the same feature value.
INSTANTIATE_TEST_SUITE_P(ByVartype, KexSafeArrayCreate2DFeatures,
                         testing::Values(FeatureCase{VT_BSTR, 0x0180, sizeof(BSTR)},
                                         FeatureCase{VT_DISPATCH, 0x0480, sizeof(IDispatch*)},
                                         FeatureCase{VT_VARIANT, 0x0880, sizeof(VARIANT)},
                                         FeatureCase{VT_UNKNOWN, 0x0280, sizeof(IUnknown*)},
                                         FeatureCase{VT_I4, 0x0080, sizeof(VARIANT)},
                                         FeatureCase{VT_R8, 0x0080, sizeof(VARIANT)},
                                         FeatureCase{VT_BOOL, 0x0080, sizeof(VARIANT)}));

TEST(KexSafeArrayCreate2D, NegativeCountsThrowAndLeaveItEmpty) {
  CKexSafeArray array;
  array.Create2D(1, 1, VT_VARIANT);
  // The first Create2D makes the wrapper valid, so a failed call has to discard that array, not
  // just skip making a new one.
  EXPECT_THROW(array.Create2D(-1, 2, VT_VARIANT), std::runtime_error);
  EXPECT_FALSE(array.IsValid());
  EXPECT_THROW(array.Create2D(2, -1, VT_VARIANT), std::runtime_error);
  EXPECT_FALSE(array.IsValid());
}

TEST(KexSafeArrayCreate2D, ThrowsAndStaysEmptyWhenTheDataCannotBeAllocated) {
  CKexSafeArray array;
  array.Create2D(1, 1, VT_VARIANT);
  // More bytes than any address space holds.
  bool threw = false;
  try {
    array.Create2D(0x7FFFFFFF, 0x7FFFFFFF, VT_VARIANT);
  } catch (const std::runtime_error&) {
    threw = true;
  }
  ASSERT_TRUE(velmora_test::AsDocumented(threw, true, false,
                                         "Wine's SafeArrayAllocData does not see the byte count overflow: it "
                                         "allocates the wrapped count and succeeds"));
  // Under Wine the allocation can succeed, so the wrapper's state after the call is only checked
  // elsewhere.
  if (velmora_test::RunningUnderWine()) return;
  EXPECT_FALSE(array.IsValid());
}

// Every cell of an interface array is released at the end, and copied.
TEST(KexSafeArrayCreate2D, InterfaceCellsAreAllReleasedAndCopied) {
  CountingObject object;
  {
    CKexSafeArray array;
    array.Create2D(3, 1, VT_UNKNOWN);
    IUnknown* value = object.unknown();
    // In a VT_UNKNOWN array a cell is an interface pointer, so PutElement is given the address of
    // the pointer, not a VARIANT.
    ASSERT_HR(S_OK, array.PutElement(&value, 2, 0));
    CKexSafeArray copy(array);
    ASSERT_TRUE(copy.IsValid());
    // Two references: the original's cell and the copy's cell, which shows the copy took its own
    // reference rather than sharing the pointer.
    EXPECT_EQ(2u, object.refs());
    IUnknown* copied = nullptr;
    // Indices go column first, then row, so {0, 2} is row 2, column 0, the cell written above.
    LONG indices[2] = {0, 2};
    ASSERT_HR(S_OK, ::SafeArrayGetElement(copy.Get(), indices, &copied));
    EXPECT_EQ(object.unknown(), copied);
    // SafeArrayGetElement hands out an added reference, which is released here so the final count
    // can reach 0.
    if (copied) copied->Release();
  }
  EXPECT_EQ(0u, object.refs());
}

// Resize: rows come and go, every cell keeps its row and column.
class KexSafeArrayResize : public testing::Test, protected velmora_test::ViewedListFixture {
 protected:
  // The tests below start from list_ of 3 rows and 2 columns viewed by array_, as their counts
  // show.
  void SetUp() override { ASSERT_TRUE(list_); }
};

TEST_F(KexSafeArrayResize, SameCountLeavesTheArrayAndItsLocksAlone) {
  ASSERT_HR(S_OK, array_.Lock());
  void* const data = list_->pvData;
  // SafeArrayRedim would refuse a locked array.
  EXPECT_HR(S_OK, array_.Resize(3));
  // The same data block and lock count show that Resize returned before calling SafeArrayRedim.
  EXPECT_EQ(data, list_->pvData);
  EXPECT_EQ(1u, list_->cLocks);
  EXPECT_EQ(3u, array_.GetRowCount());
  EXPECT_HR(S_OK, array_.Unlock());
}

TEST_F(KexSafeArrayResize, GrowingAddsEmptyRowsAndKeepsCells) {
  // Rows are the rightmost dimension, the only bound SafeArrayRedim changes, so rows 3 and 4 are
  // appended and every existing cell keeps its row and column.
  ASSERT_HR(S_OK, array_.Resize(5));
  EXPECT_EQ(5u, array_.GetRowCount());
  EXPECT_EQ(2u, array_.GetColumnCount());
  for (LONG row = 0; row < 3; ++row) {
    for (LONG column = 0; column < 2; ++column) EXPECT_EQ(CellValue(row, column), ReadI4(array_, row, column));
  }
  for (LONG row = 3; row < 5; ++row) {
    for (LONG column = 0; column < 2; ++column) {
      Variant cell;
      EXPECT_HR(S_OK, array_.GetElement(cell.get(), row, column));
      EXPECT_EQ(VT_EMPTY, cell->vt) << "row " << row << ", column " << column;
    }
  }
}

TEST_F(KexSafeArrayResize, ShrinkingDropsTheLastRowsAndReleasesTheirCells) {
  CountingObject object;
  PutObject(list_.get(), 2, 1, object);
  ASSERT_EQ(1u, object.refs());

  // Going from 3 rows to 1 drops rows 1 and 2, which releases the object in row 2, column 1 and
  // brings its count to 0.
  ASSERT_HR(S_OK, array_.Resize(1));
  EXPECT_EQ(1u, array_.GetRowCount());
  EXPECT_EQ(2u, array_.GetColumnCount());
  EXPECT_EQ(CellValue(0, 0), ReadI4(array_, 0, 0));
  EXPECT_EQ(CellValue(0, 1), ReadI4(array_, 0, 1));
  EXPECT_EQ(0u, object.refs());
  Variant cell;
  // Row 1 is now past the last row, so the read is out of range.
  EXPECT_HR(E_INVALIDARG, array_.GetElement(cell.get(), 1, 0));
}

TEST_F(KexSafeArrayResize, NegativeCountIsInvalid) {
  // A negative count is refused before any change, so the rows stay at 3.
  EXPECT_HR(E_INVALIDARG, array_.Resize(-1));
  EXPECT_EQ(3u, array_.GetRowCount());
}

TEST_F(KexSafeArrayResize, ReturnsWhatSafeArrayRedimReturns) {
  ASSERT_HR(S_OK, array_.Lock());
  // A locked array makes SafeArrayRedim fail, and Resize passes its code on unchanged and keeps
  // the 3 rows; the unlock afterwards lets the array be freed.
  EXPECT_HR(DISP_E_ARRAYISLOCKED, array_.Resize(4));
  EXPECT_EQ(3u, array_.GetRowCount());
  EXPECT_HR(S_OK, array_.Unlock());
}

}  // namespace
