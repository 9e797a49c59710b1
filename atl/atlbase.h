// The stand-in's entry header: the smart pointer and the owners of BSTR,
// VARIANT and kernel handles, in the ATL namespace. Headers name them
// qualified (ATL::CComPtr); a source file brings the ones it uses into scope
// with using-declarations.
#ifndef VELMORA_ATL_ATLBASE_H
#define VELMORA_ATL_ATLBASE_H

#include "atlbstr.h"
#include "atlcomptr.h"
#include "atlexcept.h"
#include "atlhandle.h"
#include "atlvariant.h"

#endif  // VELMORA_ATL_ATLBASE_H
