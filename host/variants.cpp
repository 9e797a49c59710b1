/*
 * Builds VARIANTs that own their content, and writes a host's answer into a caller's VARIANT in
 * the three ways HostVariantWrite names. HostWriteVariant first copies the value into a zeroed
 * local VARIANT. It then moves either the whole of it or only the type's own value field into the
 * caller's bytes, and the copied content passes to the caller. The array builders hand each new
 * SAFEARRAY to a CComVariant at once, so the array is destroyed on every early return. They fill
 * it with SafeArrayPutElement, which copies each cell. Builders report failure as a VT_ERROR
 * variant carrying the HRESULT, not as a return code.
 */
#include "host/variants.h"

#include <cstddef>
#include <cstring>

namespace {

ATL::CComVariant ErrorVariant(HRESULT hr) {
  ATL::CComVariant result;
  result.vt = VT_ERROR;
  result.scode = hr;
  return result;
}

// Hands the array to a VARIANT that owns it.
ATL::CComVariant OwnArray(SAFEARRAY* array) {
  ATL::CComVariant result;
  result.vt = VT_ARRAY | VT_VARIANT;
  result.parray = array;
  return result;
}

// The bytes of the value field a type uses; the whole field for the types
// without one of their own (DECIMAL spans the whole VARIANT and is copied
// whole by the caller).
size_t OwnFieldBytes(VARTYPE vt) {
  // The flags are tested before the switch, since a combined type such as VT_ARRAY|VT_VARIANT
  // matches no case and holds a pointer whatever its base type.
  if (vt & (VT_BYREF | VT_ARRAY)) return sizeof(void*);
  switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
      return 0;
    case VT_I1:
    case VT_UI1:
      return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
      return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
    case VT_R4:
      return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
      return 8;
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return sizeof(void*);
    default:
      // Everything from llVal to the end: 16 bytes where VARIANT is 24 and llVal sits at 8, and 8
      // bytes where VARIANT is 16.
      return sizeof(VARIANT) - offsetof(VARIANT, llVal);
  }
}

}  // namespace

const char* HostVariantWriteName(HostVariantWrite how) {
  switch (how) {
    case HostVariantWrite::Whole:
      return "whole";
    case HostVariantWrite::OwnField:
      return "own field";
    case HostVariantWrite::OwnFieldOverStale:
      return "own field over stale bytes";
  }
  return "?";
}

HRESULT HostWriteVariant(VARIANT* out, const VARIANT& value, HostVariantWrite how) {
  if (!out) return E_POINTER;
  // VariantCopy clears *out first, so in this mode *out must already hold a valid VARIANT.
  if (how == HostVariantWrite::Whole) return ::VariantCopy(out, const_cast<VARIANT*>(&value));
  VARIANT copy;
  // Zeroed so that VariantCopy's clear of its destination finds VT_EMPTY; a failed copy returns
  // before *out is touched.
  std::memset(&copy, 0, sizeof copy);
  const HRESULT hr = ::VariantCopy(&copy, const_cast<VARIANT*>(&value));
  if (FAILED(hr)) return hr;
  BYTE* bytes = reinterpret_cast<BYTE*>(out);
  const size_t field = offsetof(VARIANT, llVal);
  // Every byte but vt is overwritten. For a VT_I2, for example, two bytes at the field offset are
  // then copied, and the rest keep kStaleByte.
  if (how == HostVariantWrite::OwnFieldOverStale) {
    std::memset(bytes + sizeof(VARTYPE), kStaleByte, sizeof(VARIANT) - sizeof(VARTYPE));
  }
  // DECIMAL's data overlaps the vt field itself, so the whole copy goes over; vt is set from the
  // copy afterwards either way.
  if (copy.vt == VT_DECIMAL) {
    std::memcpy(bytes, &copy, sizeof copy);
  } else {
    // In the OwnField modes, the reserved words between vt and the field are not written.
    std::memcpy(bytes + field, reinterpret_cast<const BYTE*>(&copy) + field, OwnFieldBytes(copy.vt));
  }
  out->vt = copy.vt;  // the content is the caller's now: copy is not cleared
  return S_OK;
}

ATL::CComVariant HostI4(LONG value) {
  ATL::CComVariant result;
  result.vt = VT_I4;
  result.lVal = value;
  return result;
}

ATL::CComVariant HostBool(bool value) {
  ATL::CComVariant result;
  result.vt = VT_BOOL;
  result.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return result;
}

ATL::CComVariant HostBstr(LPCOLESTR text) {
  ATL::CComVariant result;
  result.vt = VT_BSTR;
  result.bstrVal = nullptr;
  // A null text leaves a VT_BSTR whose bstrVal is null; only a failed allocation turns into
  // VT_ERROR.
  if (!text) return result;
  result.bstrVal = ::SysAllocString(text);
  if (!result.bstrVal) return ErrorVariant(E_OUTOFMEMORY);
  return result;
}

ATL::CComVariant HostNull() {
  ATL::CComVariant result;
  result.vt = VT_NULL;
  return result;
}

ATL::CComVariant HostUnknown(IUnknown* object) {
  ATL::CComVariant result;
  result.vt = VT_UNKNOWN;
  result.punkVal = object;
  // This reference balances the Release the CComVariant makes when it is cleared.
  if (object) object->AddRef();
  return result;
}

ATL::CComVariant HostDispatch(IDispatch* object) {
  ATL::CComVariant result;
  result.vt = VT_DISPATCH;
  result.pdispVal = object;
  if (object) object->AddRef();
  return result;
}

ATL::CComVariant HostVariantVector(const std::vector<ATL::CComVariant>& cells) {
  SAFEARRAY* array = ::SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(cells.size()));
  if (!array) return ErrorVariant(E_OUTOFMEMORY);
  ATL::CComVariant result = OwnArray(array);
  for (size_t i = 0; i < cells.size(); ++i) {
    LONG index = static_cast<LONG>(i);
    const HRESULT hr = ::SafeArrayPutElement(array, &index, cells[i].AsInput());
    // Returning here destroys result, and with it the array and the cells already put.
    if (FAILED(hr)) return ErrorVariant(hr);
  }
  return result;
}

ATL::CComVariant HostVariantTable(const std::vector<ATL::CComVariant>& column1, ULONG columns) {
  // Dimension 0 is the column, so for three rows and two columns the cells run from {0,0} to
  // {1,2}. Column 0 gets "unused" in each row and column 1 gets the row's value; any further
  // column keeps the zeroed VT_EMPTY that SafeArrayCreate gives.
  if (columns < 2) return ErrorVariant(E_INVALIDARG);
  SAFEARRAYBOUND bounds[2];
  bounds[0].cElements = columns;
  bounds[0].lLbound = 0;
  bounds[1].cElements = static_cast<ULONG>(column1.size());
  bounds[1].lLbound = 0;
  SAFEARRAY* array = ::SafeArrayCreate(VT_VARIANT, 2, bounds);
  if (!array) return ErrorVariant(E_OUTOFMEMORY);
  ATL::CComVariant result = OwnArray(array);
  const ATL::CComVariant placeholder(OLESTR("unused"));
  for (size_t row = 0; row < column1.size(); ++row) {
    LONG indices[2] = {0, static_cast<LONG>(row)};
    HRESULT hr = ::SafeArrayPutElement(array, indices, placeholder.AsInput());
    if (FAILED(hr)) return ErrorVariant(hr);
    indices[0] = 1;
    hr = ::SafeArrayPutElement(array, indices, column1[row].AsInput());
    if (FAILED(hr)) return ErrorVariant(hr);
  }
  return result;
}
