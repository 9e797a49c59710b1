// The creators an object map entry points to: functions that build an
// object of a wrapper class and answer one interface of it.
//   CComCreator<Wrapper>            a new Wrapper (CComObject<T>,
//                                   CComObjectCached<T>, ...), asked for riid;
//                                   a failed query deletes it again
//   CComFailCreator<hr>             always hr
//   CComCreator2<Plain, Aggregated> Plain without an outer object (pv null),
//                                   Aggregated with one
#ifndef VELMORA_ATL_ATLCREATOR_H
#define VELMORA_ATL_ATLCREATOR_H

#include <windows.h>
#include <objbase.h>

#include "atlcom.h"

namespace ATL {

template <class Wrapper>
class CComCreator {
 public:
  static HRESULT CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    Wrapper* object = nullptr;
    HRESULT hr = Wrapper::CreateInstance(&object);
    if (FAILED(hr)) return hr;
    hr = object->QueryInterface(riid, ppv);
    if (FAILED(hr)) delete object;
    return hr;
  }
};

template <HRESULT hr>
class CComFailCreator {
 public:
  static HRESULT CreateInstance(void*, REFIID, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    return hr;
  }
};

template <class Plain, class Aggregated>
class CComCreator2 {
 public:
  static HRESULT CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
    return pv ? Aggregated::CreateInstance(pv, riid, ppv) : Plain::CreateInstance(nullptr, riid, ppv);
  }
};

}  // namespace ATL

#endif  // VELMORA_ATL_ATLCREATOR_H
