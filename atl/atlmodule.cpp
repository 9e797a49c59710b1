#include "atlmodule.h"

namespace ATL {
namespace {

CComModule* g_current = nullptr;

}  // namespace

CComModule::CComModule() { g_current = this; }

CComModule::~CComModule() {
  Term();
  if (g_current == this) g_current = nullptr;
}

CComModule* CComModule::Current() { return g_current; }

HRESULT CComModule::Init(ATL_OBJMAP_ENTRY* pObjMap, HINSTANCE hInstance, const GUID* pLibId) {
  const HRESULT hr = m_csObjMap.Init();
  if (FAILED(hr)) return hr;
  m_pObjMap = pObjMap;
  m_hInst = hInstance;
  m_pLibId = pLibId;
  return S_OK;
}

void CComModule::Term() {
  if (m_pObjMap) {
    for (ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry->pclsid; ++entry) {
      IUnknown* classObject = entry->pCF;
      entry->pCF = nullptr;
      // Releasing the class object may tear down the object it caches.
      if (classObject) classObject->Release();
    }
  }
  m_pObjMap = nullptr;
  m_csObjMap.Term();
}

LONG CComModule::Lock() { return ::InterlockedIncrement(&m_nLockCnt); }

LONG CComModule::Unlock() { return ::InterlockedDecrement(&m_nLockCnt); }

LONG CComModule::GetLockCount() const { return __atomic_load_n(&m_nLockCnt, __ATOMIC_SEQ_CST); }

HRESULT CComModule::GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (m_pObjMap && m_csObjMap.IsInitialized()) {
    for (ATL_OBJMAP_ENTRY* entry = m_pObjMap; entry->pclsid; ++entry) {
      if (!InlineIsEqualGUID(rclsid, *entry->pclsid)) continue;
      {
        // The map's entry is written once, under the lock; every reader
        // takes the lock too, so none sees a half-made entry.
        CComCritSecLock lock(m_csObjMap);
        if (!entry->pCF) {
          const HRESULT hr = entry->pfnGetClassObject(reinterpret_cast<void*>(entry->pfnCreateInstance),
                                                      IID_IUnknown, reinterpret_cast<LPVOID*>(&entry->pCF));
          if (FAILED(hr)) return hr;
        }
      }
      return entry->pCF->QueryInterface(riid, ppv);
    }
  }
  // No class of the map: the module registers none elsewhere either.
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace ATL
