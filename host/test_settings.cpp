/*
 * Implements the host's test-settings object, its launcher collection, and the launcher component
 * with its class object. AddLauncher and GetSettingsItem follow one pattern: open a logged call,
 * record the name when the log records, check the out or in pointer, give an injected failure its
 * chance, then do the work, and close every path through Finish. The class object's launchers
 * share one CHostLauncherHistory. Each launcher takes the next slot when it is constructed, and
 * its SetRack writes into that slot, so a test reads what each launcher got without holding the
 * launchers.
 */
#include "host/test_settings.h"

#include <utility>

ATL::CComPtr<CHostLaunchers> CHostLaunchers::Create(std::shared_ptr<CHostCallLog> log) {
  return ATL::CComPtr<CHostLaunchers>(new CHostLaunchers(std::move(log)));
}

// The name is logged before the launcher is checked, so a null launcher still shows in the log
// with its name. The pointer is checked before injection, so a null launcher answers E_POINTER
// even while a failure is injected.
STDMETHODIMP CHostLaunchers::AddLauncher(BSTR bstrName, IDispatch* pLauncher) {
  return GuardComCall([&]() -> HRESULT {
    const WideString name = HostBstrStr(bstrName);
    CHostCall call = NewCall(HostOperation::AddLauncher);
    if (Records()) call.entry = HostUtf8(name);
    if (!pLauncher) return Finish(call, E_POINTER);
    if (auto injected = Injected(HostOperation::AddLauncher, name)) return Finish(call, *injected);
    m_launchers.push_back(Registered{HostUtf8(name), pLauncher});
    return Finish(call, S_OK);
  });
}

// True only for ILaunchers and only while hidden; every other interface is left to the base.
bool CHostLaunchers::Refuses(REFIID iid) const { return m_hidden && IsEqualGUID(iid, ATL::IidOf<ILaunchers>()); }

ATL::CComPtr<CHostTestSettings> CHostTestSettings::Create(std::shared_ptr<CHostCallLog> log) {
  return ATL::CComPtr<CHostTestSettings>(new CHostTestSettings(std::move(log)));
}

// Order matters here: *ppItem is nulled before injection, so every failing answer leaves it null.
// AnswersNull is checked before Find, so a null answer wins even over a stored item.
STDMETHODIMP CHostTestSettings::GetSettingsItem(BSTR bstrName, IUnknown** ppItem) {
  return GuardComCall([&]() -> HRESULT {
    const WideString name = HostBstrStr(bstrName);
    CHostCall call = NewCall(HostOperation::GetSettingsItem);
    if (Records()) call.entry = HostUtf8(name);
    if (!ppItem) return Finish(call, E_POINTER);
    *ppItem = nullptr;
    if (auto injected = Injected(HostOperation::GetSettingsItem, name)) return Finish(call, *injected);
    if (m_items.AnswersNull(name)) return Finish(call, S_OK);
    IUnknown* const item = m_items.Find(name);
    if (!item) return Finish(call, kMissingItem);
    *ppItem = item;
    // The caller gets a reference of its own; m_items keeps its own.
    item->AddRef();
    return Finish(call, S_OK);
  });
}

void CHostTestSettings::PutItem(LPCOLESTR name, IUnknown* item) { m_items.Put(HostStr(name), item); }

void CHostTestSettings::AnswerNullItem(LPCOLESTR name, bool answer) { m_items.AnswerNull(HostStr(name), answer); }

// Null answers count as failures here, so one clear undoes both kinds.
void CHostTestSettings::ClearFailures() {
  CHostObject::ClearFailures();
  m_items.ClearNullAnswers();
}

ATL::CComPtr<CHostLauncher> CHostLauncher::Create(std::shared_ptr<CHostLauncherHistory> history,
                                                  std::shared_ptr<CHostCallLog> log) {
  return ATL::CComPtr<CHostLauncher>(new CHostLauncher(std::move(history), std::move(log)));
}

// m_index is the size before emplace_back, so the first launcher gets slot 0, the second slot 1,
// and so on; m_history is declared before m_index, so it is already set when the size is read.
CHostLauncher::CHostLauncher(std::shared_ptr<CHostLauncherHistory> history, std::shared_ptr<CHostCallLog> log)
    : CHostDispatchObject("launcher", std::move(log), HostNameMatch::Exact),
      m_history(std::move(history)),
      m_index(m_history->launchers.size()) {
  m_history->launchers.emplace_back();
}

// Both rack interfaces answer the one IObjectRackClient table. answersRackClient is read on each
// query, not at creation.
STDMETHODIMP CHostLauncher::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  const bool rackClient =
      IsEqualGUID(iid, ATL::IidOf<IObjectRackClient>()) || IsEqualGUID(iid, ATL::IidOf<IObjectRackProvider>());
  if (!rackClient) return CHostDispatchObject::QueryInterface(iid, out);
  *out = nullptr;
  if (!m_history->answersRackClient) return E_NOINTERFACE;
  *out = static_cast<IObjectRackClient*>(this);
  AddRef();
  return S_OK;
}

// Not logged and not open to injection.
STDMETHODIMP CHostLauncher::GetRack(IObjectRack** ppObjectRack) {
  if (ppObjectRack) *ppObjectRack = nullptr;
  return E_NOTIMPL;
}

// An injected failure returns before the record, so setRackCalls counts successful calls only. The
// rack is stored as a raw pointer with no AddRef.
STDMETHODIMP CHostLauncher::SetRack(IObjectRack* pObjectRack) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::SetRack);
    if (Records()) call.entry = pObjectRack ? "rack" : "null";
    if (auto injected = Injected(HostOperation::SetRack, WideString())) return Finish(call, *injected);
    CHostLauncherHistory::Launcher& record = m_history->launchers[m_index];
    record.rack = pObjectRack;
    ++record.setRackCalls;
    return Finish(call, S_OK);
  });
}

// {6f1d3a52-9c0e-4b7a-8e15-2d4c7b90a3e1}
const CLSID CHostLauncherClass::kLauncherClsid = {
    0x6f1d3a52, 0x9c0e, 0x4b7a, {0x8e, 0x15, 0x2d, 0x4c, 0x7b, 0x90, 0xa3, 0xe1}};

CHostLauncherClass::CHostLauncherClass(std::shared_ptr<CHostCallLog> log)
    : m_history(std::make_shared<CHostLauncherHistory>()) {
  // A null log is replaced, so the factory and every launcher always log somewhere.
  if (!log) log = CHostCallLog::Create();
  std::shared_ptr<CHostLauncherHistory> history = m_history;
  m_factory = CHostClassFactory::Create(
      "launcher",
      [history, log](REFIID iid, void** out) {
        // Each creation makes a fresh launcher and a fresh history slot. The local CComPtr lets go
        // on return, so the reference QueryInterface hands out is what keeps the launcher; a
        // refused interface still leaves its slot behind.
        ATL::CComPtr<CHostLauncher> launcher = CHostLauncher::Create(history, log);
        return launcher->QueryInterface(iid, out);
      },
      log);
}
