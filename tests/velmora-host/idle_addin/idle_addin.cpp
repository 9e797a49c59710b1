/*
 * Defines the idle add-in's COM class and the object map that the shared test-add-in DLL code
 * reads. CIdleAddin answers every rack and run-event call with S_OK and leaves its arguments
 * untouched, apart from clearing GetRack's out pointer. Its interface table and registry script
 * both come from the shared velmora_test_addin helpers, so the class itself lists no interfaces.
 */
#include "idle_addin.h"

#include <atlbase.h>
#include <atlcoclass.h>
#include <atlcom.h>
#include <atlcreator.h>
#include <atlfactorysingleton.h>
#include <atlobjectcached.h>

#include <velmora.h>

#include "tests/velmora-host/test_addin/test_addin_dll.h"

const CLSID CLSID_IdleAddin = {0x948cdb3a, 0xbbf7, 0x4f70, {0x92, 0x43, 0x84, 0xa0, 0x1e, 0xb5, 0xa1, 0x76}};

namespace {

class CIdleAddin : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                   public ATL::CComCoClass<CIdleAddin, &CLSID_IdleAddin>,
                   public IObjectRackClient,
                   public IStartupClient3,
                   public IBCStartupClnt {
 public:
  // One object per process, as the add-in's.
  using ClassFactoryCreator =
      ATL::CComCreator<ATL::CComObjectCached<ATL::CComClassFactorySingleton<CIdleAddin>>>;

  // Both are defined below this class and only forward to the shared helpers.
  static const ATL::CInterfaceEntry<CIdleAddin>* GetInterfaceTable(size_t* count);
  [[nodiscard]] static HRESULT UpdateRegistry(BOOL bRegister);

  // IObjectRackProvider, IObjectRackClient: the rack is not kept.
  STDMETHOD(GetRack)(IObjectRack** ppObjectRack) override {
    // A null out pointer is refused; otherwise success comes with a null rack, so a caller must
    // check the pointer and not only the HRESULT.
    if (!ppObjectRack) return E_POINTER;
    *ppObjectRack = nullptr;
    return S_OK;
  }
  // The rack is neither stored nor AddRef'd, so there is nothing to release later.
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

const ATL::CInterfaceEntry<CIdleAddin>* CIdleAddin::GetInterfaceTable(size_t* count) {
  return velmora_test_addin::AddinInterfaceTable<CIdleAddin>(count);
}

HRESULT CIdleAddin::UpdateRegistry(BOOL bRegister) {
  // bRegister passes straight through and chooses between registering and unregistering with the
  // IDR_IDLEADDIN script.
  return velmora_test_addin::UpdateRegistryByPath(IDR_IDLEADDIN, bRegister);
}

}  // namespace

ATL::ATL_OBJMAP_ENTRY* velmora_test_addin::TestAddinObjectMap() {
  // The map is static, so it outlives the call; the all-null row marks its end.
  static ATL::ATL_OBJMAP_ENTRY map[] = {
      ATL::ObjectMapEntry<CIdleAddin>(),
      {nullptr, nullptr, nullptr, nullptr, nullptr},
  };
  return map;
}
