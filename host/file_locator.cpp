/*
 * Answers LocateFile from path-to-location mappings kept in m_mappings, which MapPath and
 * UnmapPath set up; paths match exactly and case counts. Each COM call builds a log entry with
 * NewCall and ends through Finish. Injected failures are checked after the argument checks and
 * before the lookup.
 */
#include "host/file_locator.h"

#include <algorithm>
#include <utility>

ATL::CComPtr<CHostFileLocator> CHostFileLocator::Create(std::shared_ptr<CHostCallLog> log) {
  return ATL::CComPtr<CHostFileLocator>(new CHostFileLocator(std::move(log)));
}

HRESULT CHostFileLocator::Reserved(int slot) {
  return GuardComCall([&]() -> HRESULT {
    CHostCall call = NewCall(HostOperation::LocatorReserved);
    call.slot = slot;
    // Reserved only logs the slot and answers E_NOTIMPL.
    return Finish(call, E_NOTIMPL);
  });
}

STDMETHODIMP CHostFileLocator::LocateFile(BSTR path, LONG flags, BSTR* located, BSTR* extra) {
  return GuardComCall([&]() -> HRESULT {
    const WideString wanted = HostBstrStr(path);
    CHostCall call = NewCall(HostOperation::LocateFile);
    if (Records()) {
      call.entry = HostUtf8(wanted);
      call.flag = flags;
    }
    // Both outputs are cleared before any check, so even an E_POINTER answer leaves *extra null.
    if (extra) *extra = nullptr;
    if (!located) return Finish(call, E_POINTER);
    *located = nullptr;
    if (auto injected = Injected(HostOperation::LocateFile, wanted)) return Finish(call, *injected);
    auto it = std::find_if(m_mappings.begin(), m_mappings.end(),
                           [&](const Mapping& mapping) { return mapping.path == wanted; });
    // A path with no mapping still succeeds, with *located null.
    if (it == m_mappings.end()) return Finish(call, S_OK);
    BSTR locatedCopy = ::SysAllocStringLen(it->located.data(), static_cast<UINT>(it->located.size()));
    BSTR extraCopy = extra ? ::SysAllocString(OLESTR("extra")) : nullptr;
    // Neither output is written until both copies exist; if either allocation fails, both are
    // freed and the outputs stay null.
    if (!locatedCopy || (extra && !extraCopy)) {
      ::SysFreeString(locatedCopy);
      ::SysFreeString(extraCopy);
      return Finish(call, E_OUTOFMEMORY);
    }
    *located = locatedCopy;
    if (extra) *extra = extraCopy;
    return Finish(call, S_OK);
  });
}

void CHostFileLocator::MapPath(LPCOLESTR path, LPCOLESTR located) {
  // Removing first keeps at most one mapping per path.
  UnmapPath(path);
  m_mappings.push_back(Mapping{HostStr(path), HostStr(located)});
}

void CHostFileLocator::UnmapPath(LPCOLESTR path) {
  const WideString key = HostStr(path);
  m_mappings.erase(std::remove_if(m_mappings.begin(), m_mappings.end(),
                                  [&](const Mapping& mapping) { return mapping.path == key; }),
                   m_mappings.end());
}
