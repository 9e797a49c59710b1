// CComClassFactorySingleton<T>: the class object of a class with one object
// per process. The first CreateInstance builds the object (as
// CComObjectCached<T>) and caches it; every later one answers from the same
// object, which the factory keeps until it is itself destroyed. A failed
// creation is remembered: every later CreateInstance returns that failure
// without trying again. The factory may be called on any thread: its count
// is interlocked and the creation runs under its own critical section.
#ifndef VELMORA_ATL_ATLFACTORYSINGLETON_H
#define VELMORA_ATL_ATLFACTORYSINGLETON_H

#include <windows.h>
#include <objbase.h>

#include "atlcom.h"
#include "atlcomptr.h"
#include "atlcriticalsection.h"
#include "atlmodule.h"
#include "atlobjectcached.h"

namespace ATL {

template <class T>
class CComClassFactorySingleton : public CComObjectRootEx<CComMultiThreadModel>, public IClassFactory {
 public:
  static const CInterfaceEntry<CComClassFactorySingleton>* GetInterfaceTable(size_t* count) {
    static const CInterfaceEntry<CComClassFactorySingleton> kInterfaces[] = {
        InterfaceEntry<CComClassFactorySingleton, IClassFactory>(),
    };
    *count = 1;
    return kInterfaces;
  }

  HRESULT FinalConstruct() { return m_csCreate.Init(); }
  // Lets go of the cached object, which is torn down if no client holds it.
  void FinalRelease() { m_spObj.Release(); }

  // IClassFactory
  STDMETHOD(CreateInstance)(IUnknown* pUnkOuter, REFIID riid, void** ppvObj) override {
    if (!ppvObj) return E_POINTER;
    *ppvObj = nullptr;
    // The one object cannot be part of several outer objects.
    if (pUnkOuter) return CLASS_E_NOAGGREGATION;
    IUnknown* object = nullptr;
    HRESULT hr = S_OK;
    {
      // The check and the creation happen under the lock, so two threads
      // asking at once build one object, and none reads a half-written cache.
      CComCritSecLock lock(m_csCreate);
      if (m_hrCreate == S_OK && !m_spObj) m_hrCreate = CreateCached();
      hr = m_hrCreate;
      object = m_spObj;
    }
    if (hr != S_OK) return hr;
    return object->QueryInterface(riid, ppvObj);
  }
  STDMETHOD(LockServer)(BOOL fLock) override {
    CComModule* module = CComModule::Current();
    if (module) (void)(fLock ? module->Lock() : module->Unlock());  // the new count is not the caller's
    return S_OK;
  }

  // Diagnostics: the remembered creation result.
  HRESULT CreationResult() const { return m_hrCreate; }

 private:
  HRESULT CreateCached() {
    CComObjectCached<T>* object = nullptr;
    HRESULT hr = CComObjectCached<T>::CreateInstance(&object);
    if (FAILED(hr)) return hr;
    hr = object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(m_spObj.Receive()));
    if (FAILED(hr)) delete object;
    return hr;
  }

  CComCriticalSection m_csCreate;
  HRESULT m_hrCreate = S_OK;
  CComPtr<IUnknown> m_spObj;
};

}  // namespace ATL

#endif  // VELMORA_ATL_ATLFACTORYSINGLETON_H
