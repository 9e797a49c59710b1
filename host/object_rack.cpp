/*
 * Routes IObjectRack calls to a CHostNamedObjects store. Each call is logged with the object name
 * as its entry, checks its arguments, consults injected failures, and then reads or changes the
 * store. The unlogged PutObject and PeekObject helpers work on the same store.
 */
#include "host/object_rack.h"

#include <utility>

ATL::CComPtr<CHostObjectRack> CHostObjectRack::Create(std::shared_ptr<CHostCallLog> log) {
  return ATL::CComPtr<CHostObjectRack>(new CHostObjectRack(std::move(log)));
}

STDMETHODIMP CHostObjectRack::SetObject(BSTR name, IUnknown* object) {
  return GuardComCall([&]() -> HRESULT {
    const WideString objectName = HostBstrStr(name);
    CHostCall call = NewCall(HostOperation::SetObject, objectName);
    // The name is checked before the object, so an empty name with a null object gives
    // E_INVALIDARG.
    if (objectName.empty()) return Finish(call, E_INVALIDARG);
    if (!object) return Finish(call, E_POINTER);
    if (auto injected = Injected(HostOperation::SetObject, objectName)) return Finish(call, *injected);
    PutObject(objectName.c_str(), object);
    return Finish(call, S_OK);
  });
}

STDMETHODIMP CHostObjectRack::GetObject(BSTR name, const GUID* iid, IUnknown** object) {
  return GuardComCall([&]() -> HRESULT {
    const WideString objectName = HostBstrStr(name);
    CHostCall call = NewCall(HostOperation::GetObject, objectName);
    if (!iid || !object) return Finish(call, E_POINTER);
    if (Records()) call.iid = *iid;
    *object = nullptr;
    if (auto injected = Injected(HostOperation::GetObject, objectName)) return Finish(call, *injected);
    // The null answer comes before the lookup, so it also works for names that hold nothing.
    if (m_objects.AnswersNull(objectName)) return Finish(call, S_OK);
    IUnknown* const held = m_objects.Find(objectName);
    if (!held) return Finish(call, kMissingObject);
    // QueryInterface adds the reference the caller owns; the rack keeps its own.
    const HRESULT hr = held->QueryInterface(*iid, reinterpret_cast<void**>(object));
    if (FAILED(hr)) *object = nullptr;
    return Finish(call, hr);
  });
}

STDMETHODIMP CHostObjectRack::RemoveObject(BSTR name) {
  return GuardComCall([&]() -> HRESULT {
    const WideString objectName = HostBstrStr(name);
    CHostCall call = NewCall(HostOperation::RemoveObject, objectName);
    if (auto injected = Injected(HostOperation::RemoveObject, objectName)) return Finish(call, *injected);
    // Checked first because PutObject with null on an unknown name would succeed silently.
    if (!m_objects.Find(objectName)) return Finish(call, kMissingObject);
    PutObject(objectName.c_str(), nullptr);
    return Finish(call, S_OK);
  });
}

void CHostObjectRack::PutObject(LPCOLESTR name, IUnknown* object) { m_objects.Put(HostStr(name), object); }

// The CComPtr takes its own reference to the borrowed pointer that Find returns.
ATL::CComPtr<IUnknown> CHostObjectRack::PeekObject(LPCOLESTR name) const { return m_objects.Find(HostStr(name)); }

std::vector<std::string> CHostObjectRack::ObjectNames() const { return m_objects.Names(); }

void CHostObjectRack::AnswerNullObject(LPCOLESTR name, bool answer) { m_objects.AnswerNull(HostStr(name), answer); }

void CHostObjectRack::ClearFailures() {
  CHostObject::ClearFailures();
  // Besides the base class's failures, the null answers are dropped too.
  m_objects.ClearNullAnswers();
}

CHostCall CHostObjectRack::NewCall(HostOperation operation, const WideString& name) const {
  CHostCall call = CHostObject::NewCall(operation);
  // The name is converted to UTF-8 only when Records() is set.
  if (Records()) call.entry = HostUtf8(name);
  return call;
}
