// CComCoClass<T, pclsid>: binds class T to its class identifier, and gives
// it the instance creator of its object map entry: a plain CComObject<T>
// without an outer object, CLASS_E_NOAGGREGATION with one (no class here
// can be aggregated). T names its class object's creator itself:
//   using ClassFactoryCreator = CComCreator<CComObjectCached<CComClassFactorySingleton<T>>>;
#ifndef VELMORA_ATL_ATLCOCLASS_H
#define VELMORA_ATL_ATLCOCLASS_H

#include <windows.h>
#include <objbase.h>

#include "atlcom.h"
#include "atlcreator.h"

namespace ATL {

template <class T, const CLSID* pclsid>
class CComCoClass {
 public:
  using InstanceCreator = CComCreator2<CComCreator<CComObject<T>>, CComFailCreator<CLASS_E_NOAGGREGATION>>;

  static const CLSID& GetObjectCLSID() { return *pclsid; }
};

}  // namespace ATL

#endif  // VELMORA_ATL_ATLCOCLASS_H
