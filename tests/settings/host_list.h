// Arrays shaped as the host hands its lists over: two-dimensional arrays of
// VARIANT, columns by rows (SafeArrayCreate takes the leftmost dimension,
// the column, first), so that rows are what SafeArrayRedim adds or removes.
#ifndef VELMORA_TESTS_SETTINGS_HOST_LIST_H
#define VELMORA_TESTS_SETTINGS_HOST_LIST_H

#include <windows.h>
#include <oleauto.h>

#include "settings/kex_safe_array.h"
#include "tests/support/owners.h"

namespace velmora_test {

// What a filled list holds in cell (row, column), as VT_I4.
inline LONG CellValue(LONG row, LONG column) { return 100 * row + column; }

// An empty list of rows x columns VARIANTs whose dimensions both start at lbound.
inline SafeArray MakeEmptyList(ULONG rows, ULONG columns, LONG lbound = 0) {
  SAFEARRAYBOUND bounds[2] = {{columns, lbound}, {rows, lbound}};
  return SafeArray(::SafeArrayCreate(VT_VARIANT, 2, bounds));
}

// Sets cell (row, column), counted from the lower bounds, to a copy of value.
inline HRESULT PutCell(SAFEARRAY* psa, LONG row, LONG column, VARIANT* value) {
  LONG indices[2] = {column + psa->rgsabound[1].lLbound, row + psa->rgsabound[0].lLbound};
  return ::SafeArrayPutElement(psa, indices, value);
}

inline HRESULT PutCellI4(SAFEARRAY* psa, LONG row, LONG column, LONG value) {
  VARIANT v;
  ::VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return PutCell(psa, row, column, &v);
}

// A list whose every cell (row, column) holds CellValue(row, column).
inline SafeArray MakeList(ULONG rows, ULONG columns, LONG lbound = 0) {
  SafeArray list = MakeEmptyList(rows, columns, lbound);
  if (!list) return list;
  for (ULONG r = 0; r < rows; ++r) {
    for (ULONG c = 0; c < columns; ++c) {
      const LONG row = static_cast<LONG>(r);
      const LONG column = static_cast<LONG>(c);
      if (FAILED(PutCellI4(list.get(), row, column, CellValue(row, column)))) return SafeArray();
    }
  }
  return list;
}

// A one-dimensional VARIANT array of count elements, element i holding
// CellValue(i, 0).
inline SafeArray MakeVector(ULONG count) {
  SAFEARRAYBOUND bound = {count, 0};
  SafeArray vector(::SafeArrayCreate(VT_VARIANT, 1, &bound));
  if (!vector) return vector;
  for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
    VARIANT v;
    ::VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = CellValue(i, 0);
    if (FAILED(::SafeArrayPutElement(vector.get(), &i, &v))) return SafeArray();
  }
  return vector;
}

// A wrapper viewing a host list of 3 rows and 2 columns that the test owns.
class ViewedListFixture {
 protected:
  ViewedListFixture() : list_(MakeList(3, 2)) {
    if (list_) array_.Attach(list_.get(), false);
  }

  SafeArray list_;
  CKexSafeArray array_;
};

}  // namespace velmora_test

#endif  // VELMORA_TESTS_SETTINGS_HOST_LIST_H
