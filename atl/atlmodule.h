// CComModule: the module object of an in-process server. One per DLL,
// created before its entry point first runs and destroyed after it last
// runs. It holds the module's lock count (what DllCanUnloadNow reads), the
// object map with each class's lazily created class object, and the type
// library's identifier.
//
// The lock count moves with LockServer and with the cached objects'
// references that a client holds (CComObjectCached); the references the
// module itself keeps do not count.
#ifndef VELMORA_ATL_ATLMODULE_H
#define VELMORA_ATL_ATLMODULE_H

#include <windows.h>
#include <objbase.h>

#include "atlcriticalsection.h"
#include "atlregistrar.h"

namespace ATL {

// One class of the object map. The map ends with an entry whose class
// identifier is null.
struct ATL_OBJMAP_ENTRY {
  const CLSID* pclsid;
  // Writes (TRUE) or removes (FALSE) the class's registry entries.
  HRESULT (*pfnUpdateRegistry)(BOOL bRegister);
  // Creates the class object; pv is the instance creator below.
  HRESULT (*pfnGetClassObject)(void* pv, REFIID riid, LPVOID* ppv);
  // Creates an instance; pv is the outer object, if any.
  HRESULT (*pfnCreateInstance)(void* pv, REFIID riid, LPVOID* ppv);
  // The class object once created; the module holds one reference to it.
  IUnknown* pCF;
};

// The entry for class T: its identifier (CComCoClass), its UpdateRegistry,
// and its two creators.
template <class T>
ATL_OBJMAP_ENTRY ObjectMapEntry() {
  return {&T::GetObjectCLSID(), &T::UpdateRegistry, &T::ClassFactoryCreator::CreateInstance,
          &T::InstanceCreator::CreateInstance, nullptr};
}

class CComModule {
 public:
  // The module becomes the process's current one (Current()).
  CComModule();
  CComModule(const CComModule&) = delete;
  CComModule& operator=(const CComModule&) = delete;
  ~CComModule();

  // The module of this DLL, or null outside the lifetime of its CComModule.
  static CComModule* Current();

  // E_OUTOFMEMORY when the object map's lock cannot be set up.
  [[nodiscard]] HRESULT Init(ATL_OBJMAP_ENTRY* pObjMap, HINSTANCE hInstance, const GUID* pLibId);
  // Releases every class object the map holds (and with each, what it
  // caches); the map is empty afterwards. Safe to call again.
  void Term();

  LONG Lock();
  LONG Unlock();
  LONG GetLockCount() const;

  HINSTANCE GetModuleInstance() const { return m_hInst; }
  const GUID* GetLibId() const { return m_pLibId; }

  // The class object of rclsid, created into its map entry on first use
  // under the map's lock. A class not in the map: CLASS_E_CLASSNOTAVAILABLE.
  [[nodiscard]] HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

  // Each class's UpdateRegistry in map order (a failure is returned at
  // once), then, when asked, the type library carried as resource 1.
  // Windows builds only: the Linux layer carries no resources and no type
  // libraries.
  [[nodiscard]] HRESULT RegisterServer(BOOL bRegTypeLib);
  // Each class's UpdateRegistry(FALSE), then, when asked, the type library's
  // unregistration; the first failure is the result. Windows builds only.
  [[nodiscard]] HRESULT UnregisterServer(BOOL bUnRegTypeLib);
  // Runs the registration script carried as a "REGISTRY" resource (UTF-8
  // text) in register or unregister mode with the replacement map
  // (ATL_REGMAP_ENTRY rows ending with two nulls). Windows builds only.
  [[nodiscard]] HRESULT UpdateRegistryFromResource(UINT nResID, BOOL bRegister,
                                                   const ATL_REGMAP_ENTRY* pMapEntries);

 private:
  LONG m_nLockCnt = 0;
  ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;
  HINSTANCE m_hInst = nullptr;
  const GUID* m_pLibId = nullptr;
  CComCriticalSection m_csObjMap;
};

}  // namespace ATL

#endif  // VELMORA_ATL_ATLMODULE_H
