#include "settings/option_read.h"

#include <atlbase.h>

#include <limits>

using ATL::CComVariant;

namespace {

// The integer a VARIANT of an integer type holds, read from its own field.
// VT_ERROR is no integer here: automation passes a missing argument as
// VT_ERROR DISP_E_PARAMNOTFOUND, and a host that answers a missing option
// so must not switch it on.
bool IntegerOf(const VARIANT& value, LONGLONG& integer) {
  switch (value.vt) {
    case VT_I1:
      integer = static_cast<signed char>(value.cVal);
      return true;
    case VT_UI1:
      integer = value.bVal;
      return true;
    case VT_I2:
      integer = value.iVal;
      return true;
    case VT_UI2:
      integer = value.uiVal;
      return true;
    case VT_BOOL:
      integer = value.boolVal;
      return true;
    case VT_I4:
      integer = value.lVal;
      return true;
    case VT_UI4:
      integer = value.ulVal;
      return true;
    case VT_INT:
      integer = value.intVal;
      return true;
    case VT_UINT:
      integer = value.uintVal;
      return true;
    case VT_I8:
      integer = value.llVal;
      return true;
    case VT_UI8:
      // Above the signed range it is no LONG either.
      if (value.ullVal > static_cast<ULONGLONG>(std::numeric_limits<LONGLONG>::max())) return false;
      integer = static_cast<LONGLONG>(value.ullVal);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool OptionValueOf(const VARIANT& value, LONG& lValue) {
  LONGLONG integer = 0;
  if (!IntegerOf(value, integer)) return false;
  // Its low 32 bits alone could read as a mode, or as an option switched
  // off: a wider value is none.
  if (integer < std::numeric_limits<LONG>::min() || integer > std::numeric_limits<LONG>::max()) return false;
  lValue = static_cast<LONG>(integer);
  return true;
}

COptionValue ReadOption(IDataObj* pDataObj, BSTR bstrKey, LONG lDefault) {
  CComVariant value(static_cast<int>(lDefault));
  COptionValue result = {S_OK, false, 0};
  result.hr = pDataObj->GetItemByName(bstrKey, value.AsInput());
  result.bIsSet = OptionValueOf(value, result.lValue);
  return result;
}
