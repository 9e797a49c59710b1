#include "idle_addin.h"

#include <atlbase.h>
#include <atlcoclass.h>
#include <atlcom.h>
#include <atlcreator.h>
#include <atlfactorysingleton.h>
#include <atlguard.h>
#include <atlmodule.h>
#include <atlobjectcached.h>

#include <velmora.h>

const CLSID CLSID_IdleAddin = {0x948cdb3a, 0xbbf7, 0x4f70, {0x92, 0x43, 0x84, 0xa0, 0x1e, 0xb5, 0xa1, 0x76}};

namespace {

ATL::CComModule g_module;

class CIdleAddin : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                   public ATL::CComCoClass<CIdleAddin, &CLSID_IdleAddin>,
                   public IObjectRackClient,
                   public IStartupClient3,
                   public IBCStartupClnt {
 public:
  // One object per process, as the add-in's.
  using ClassFactoryCreator =
      ATL::CComCreator<ATL::CComObjectCached<ATL::CComClassFactorySingleton<CIdleAddin>>>;

  static const ATL::CInterfaceEntry<CIdleAddin>* GetInterfaceTable(size_t* count);
  [[nodiscard]] static HRESULT UpdateRegistry(BOOL bRegister);

  // IObjectRackProvider, IObjectRackClient: the rack is not kept.
  STDMETHOD(GetRack)(IObjectRack** ppObjectRack) override {
    if (!ppObjectRack) return E_POINTER;
    *ppObjectRack = nullptr;
    return S_OK;
  }
  STDMETHOD(SetRack)(IObjectRack*) override { return S_OK; }

  // IStartupClient, IStartupClient2, IStartupClient3
  STDMETHOD(StartRecord)(IDataObj*) override { return S_OK; }
  STDMETHOD(StopRecord)(IDataObj*) override { return S_OK; }
  STDMETHOD(StartReplay)(IDataObj*) override { return S_OK; }
  STDMETHOD(StopReplay)(IDataObj*) override { return S_OK; }
  STDMETHOD(StartIteration)(IDataObj*) override { return S_OK; }
  STDMETHOD(StopIteration)(IDataObj*) override { return S_OK; }
  STDMETHOD(CloseTest)(IDataObj*) override { return S_OK; }
  STDMETHOD(UpdateDataObject)(IDataObj*, BSTR, BSTR) override { return S_OK; }
  STDMETHOD(StartPartialReplay)(IDataObj*) override { return S_OK; }
  STDMETHOD(PostLoad)(IDataObj*) override { return S_OK; }
  STDMETHOD(StartBPTRun)(IDataObj*) override { return S_OK; }
  STDMETHOD(EndBPTRun)(IDataObj*) override { return S_OK; }

  // IBCStartupClnt
  STDMETHOD(StartBCRecord)(IDataObj*) override { return S_OK; }
  STDMETHOD(StopBCRecord)(IDataObj*) override { return S_OK; }
  STDMETHOD(StartBCReplay)(IDataObj*) override { return S_OK; }
  STDMETHOD(StopBCReplay)(IDataObj*) override { return S_OK; }
};

// The add-in's rows, less the add-in's own interfaces.
const ATL::CInterfaceEntry<CIdleAddin> kInterfaces[] = {
    ATL::InterfaceEntry<CIdleAddin, IStartupClient, IStartupClient3>(),
    ATL::InterfaceEntry<CIdleAddin, IStartupClient2, IStartupClient3>(),
    ATL::InterfaceEntry<CIdleAddin, IStartupClient3>(),
    ATL::InterfaceEntry<CIdleAddin, IBCStartupClnt>(),
    ATL::InterfaceEntry<CIdleAddin, IObjectRackClient>(),
};

const ATL::CInterfaceEntry<CIdleAddin>* CIdleAddin::GetInterfaceTable(size_t* count) {
  *count = sizeof kInterfaces / sizeof kInterfaces[0];
  return kInterfaces;
}

// The class is registered by the DLL's full path: a test DLL is loaded
// from where it was built.
HRESULT CIdleAddin::UpdateRegistry(BOOL bRegister) {
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(g_module.GetModuleInstance(), path, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return E_FAIL;
  const ATL::ATL_REGMAP_ENTRY map[] = {{OLESTR("MODULE"), path}, {nullptr, nullptr}};
  return g_module.UpdateRegistryFromResource(IDR_IDLEADDIN, bRegister, map);
}

ATL::ATL_OBJMAP_ENTRY g_objectMap[] = {
    ATL::ObjectMapEntry<CIdleAddin>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (FAILED(g_module.Init(g_objectMap, hInstance, nullptr))) return FALSE;
    (void)DisableThreadLibraryCalls(hInstance);  // an optimisation only
  } else if (reason == DLL_PROCESS_DETACH) {
    g_module.Term();
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return GuardComCall([&] { return g_module.GetClassObject(rclsid, riid, ppv); });
}

STDAPI DllCanUnloadNow() { return g_module.GetLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return GuardComCall([] { return g_module.RegisterServer(FALSE); }); }

STDAPI DllUnregisterServer() { return GuardComCall([] { return g_module.UnregisterServer(FALSE); }); }
