// Reading the host's integer options, one way wherever an option is read.
//
// An option's value is an integer of any width the VARIANT types have
// (VT_I1 ... VT_UI8, VT_INT, VT_UINT; VT_BOOL as its -1 or 0), each read from
// its own field, so that a host that wrote only the
// type and that field (a script host's VT_I2 as its 16 bits) is read right
// whatever the rest of the VARIANT holds. An integer no LONG can hold is no
// value of an option, and neither is a string, an object, an array, a
// reference, a real number (their bits would be a pointer's or a float's) or
// an error code (automation's "missing"): nothing is converted.
//
// ReadOption presets the VARIANT to the caller's default, which stands
// whenever the data object leaves it as it was.
#ifndef VELMORA_SETTINGS_OPTION_READ_H
#define VELMORA_SETTINGS_OPTION_READ_H

#include <windows.h>
#include <oleauto.h>

#include <velmora.h>

struct COptionValue {
  HRESULT hr;    // what GetItemByName returned
  bool bIsSet;   // the VARIANT held an option's value afterwards
  LONG lValue;   // that value when bIsSet, else 0
};

// The option's value held by value; false, and lValue untouched, when it
// holds none.
[[nodiscard]] bool OptionValueOf(const VARIANT& value, LONG& lValue);

// pDataObj must not be null.
COptionValue ReadOption(IDataObj* pDataObj, BSTR bstrKey, LONG lDefault);

#endif  // VELMORA_SETTINGS_OPTION_READ_H
