// CVelmoraObj: the add-in object. One COM object carries all the host's
// interfaces and owns the state that lives from one run event to the next:
// the two run flags, the accumulated business-component applications, the
// hook configurator, the host's object rack and the add-in descriptor.
//
// The DLL's singleton class factory builds it once per process and keeps it
// until the DLL is unloaded, so its state survives the host's releases.
//
// It lives in the host's single-threaded apartment: every call arrives on
// that thread, so nothing here is locked. One at a time, though, only as far
// as the add-in's own outgoing calls do not pump messages: a run event that
// arrives during another one's work is refused (run_events.cpp).
#ifndef VELMORA_ADDIN_VELMORA_OBJ_H
#define VELMORA_ADDIN_VELMORA_OBJ_H

#include <atlbase.h>
#include <atlcoclass.h>
#include <atlcom.h>
#include <atlcreator.h>
#include <atlfactorysingleton.h>
#include <atlobjectcached.h>

#include <velmora.h>

#include "addin/addin_object_impl.h"
#include "addin/object_rack_client_impl.h"
#include "addin/run_event_table.h"
#include "events/hook_scope.h"
#include "hooks/hook_configurator.h"
#include "launch/launched_app_table.h"
#include "settings/kex_safe_array.h"

class CVelmoraObj : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>,
                    public ATL::CComCoClass<CVelmoraObj, &CLSID_VelmoraObj>,
                    public IVelmoraObj,
                    public IObjectRackClientImpl<CVelmoraObj>,
                    public IAddinObjectImpl<CVelmoraObj>,
                    public IVelmoraHooks,
                    public IStartupClient3,
                    public IBCStartupClnt {
 public:
  // Creates the empty launched-process table; contacts no host object.
  CVelmoraObj();
  CVelmoraObj(const CVelmoraObj&) = delete;
  CVelmoraObj& operator=(const CVelmoraObj&) = delete;

  // One object per process, cached by its class factory; it cannot be
  // aggregated (the singleton factory refuses an outer object).
  using ClassFactoryCreator = ATL::CComCreator<ATL::CComObjectCached<ATL::CComClassFactorySingleton<CVelmoraObj>>>;

  static const ATL::CInterfaceEntry<CVelmoraObj>* GetInterfaceTable(size_t* count);

  // Writes (TRUE) or removes (FALSE) the class's registry entries, counting
  // registrations. Defined with the DLL's registration (module/), which
  // knows the DLL's file and resources.
  [[nodiscard]] static HRESULT UpdateRegistry(BOOL bRegister);

  // Gives up what the object holds of others, in its teardown order, while
  // the object is still whole: a host object that calls back into it while
  // it is released finds a working IUnknown, not a half-destroyed one.
  void FinalRelease();

  // IObjectRackClient: keeps the rack, then (re)opens the hook settings.
  STDMETHOD(SetRack)(IObjectRack* pObjectRack) override;

  // IVelmoraHooks: not handled by this add-in.
  STDMETHOD(External_SetHooks)(LONG bInstall, BSTR bsCmd, BSTR bsDir, BSTR bsArgs, LONG bChildRec,
                               LONG bChildRecOVRuntime) override;

  // IStartupClient
  STDMETHOD(StartRecord)(IDataObj* pDataObj) override;
  STDMETHOD(StopRecord)(IDataObj* pDataObj) override;
  STDMETHOD(StartReplay)(IDataObj* pDataObj) override;
  STDMETHOD(StopReplay)(IDataObj* pDataObj) override;
  STDMETHOD(StartIteration)(IDataObj* pDataObj) override;
  STDMETHOD(StopIteration)(IDataObj* pDataObj) override;
  STDMETHOD(CloseTest)(IDataObj* pDataObj) override;
  STDMETHOD(UpdateDataObject)(IDataObj* pDataObj, BSTR bstrProductName, BSTR bstrTestVersion) override;
  STDMETHOD(StartPartialReplay)(IDataObj* pDataObj) override;
  // IStartupClient2
  STDMETHOD(PostLoad)(IDataObj* pDataObj) override;
  // IStartupClient3
  STDMETHOD(StartBPTRun)(IDataObj* pDataObj) override;
  STDMETHOD(EndBPTRun)(IDataObj* pDataObj) override;
  // IBCStartupClnt
  STDMETHOD(StartBCRecord)(IDataObj* pDataObj) override;
  STDMETHOD(StopBCRecord)(IDataObj* pDataObj) override;
  STDMETHOD(StartBCReplay)(IDataObj* pDataObj) override;
  STDMETHOD(StopBCReplay)(IDataObj* pDataObj) override;

  // The work the run events forward to, each to the subsystem that does it.
  // Each takes the event's data object as it came (possibly null) and
  // returns an HRESULT; none throws.
  [[nodiscard]] HRESULT LaunchApplications(IDataObj* pDataObj);
  [[nodiscard]] HRESULT UpdateHookScope(IDataObj* pDataObj);
  [[nodiscard]] HRESULT RegisterLauncher(IDataObj* pDataObj);
  [[nodiscard]] HRESULT AccumulateBCApps(IDataObj* pDataObj);
  [[nodiscard]] HRESULT AddBCAppsToHookScope(IDataObj* pDataObj);
  [[nodiscard]] HRESULT ClearBCApps();

  // Read-only views for tests and diagnostics.
  BOOL IsBPTRun() const { return m_bBPTRun; }
  BOOL IsBCActive() const { return m_bBCActive; }
  const CKexSafeArray& BCApps() const { return m_saBCApps; }
  const CHookConfigurator& HookConfigurator() const { return m_hookConfig; }
  const LaunchedAppTable& LaunchedApps() const { return *m_pLaunchedApps; }

 private:
  // The five events the add-in does not handle share this body.
  HRESULT NotHandled();
  // StartRecord and StartReplay share this body.
  HRESULT StartLaunchingPhase(IDataObj* pDataObj);
  // Runs a handled event's body, unless another event's work is in
  // progress: then the event is refused with a debug line, and changes
  // nothing (run_event_table.h).
  template <class Body>
  HRESULT AsRunEvent(RunEvent event, Body&& body);

  std::unique_ptr<LaunchedAppTable> m_pLaunchedApps;
  // 0 or 1 only; changed by the run events alone.
  BOOL m_bBPTRun = 0;
  BOOL m_bBCActive = 0;
  // Set while a run event's body runs.
  bool m_bRunEventInProgress = false;
  CKexSafeArray m_saBCApps;
  CHookConfigurator m_hookConfig;
  hook_scope::CHostExecutableRecord m_hostRecord;
};

#endif  // VELMORA_ADDIN_VELMORA_OBJ_H
