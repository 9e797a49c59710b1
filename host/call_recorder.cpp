#include "host/call_recorder.h"

#include <new>
#include <utility>

#include "host/data_obj.h"

CHostCallRecorder::CHostCallRecorder(std::string object, std::shared_ptr<CHostCallLog> log, HostNameMatch match)
    : m_object(std::move(object)), m_log(log ? std::move(log) : CHostCallLog::Create()), m_failures(match) {}

void CHostCallRecorder::FailOperation(HostOperation operation, HRESULT hr, HostFailTimes times, LPCOLESTR key) {
  m_failures.Add(operation, hr, times, key);
}

CHostCall CHostCallRecorder::NewCall(HostOperation operation) const {
  CHostCall call;
  if (Records()) call.object = m_object;
  call.operation = operation;
  return call;
}

HRESULT CHostCallRecorder::Finish(CHostCall& call, HRESULT hr) const noexcept {
  call.hr = hr;
  try {
    m_log->Record(std::move(call));
  } catch (const std::bad_alloc&) {
    // the log misses this call; see the header
  }
  return hr;
}

std::optional<HRESULT> CHostCallRecorder::Injected(HostOperation operation, const WideString& key, VARIANT* answer) {
  if (std::optional<CHostCallFault> fault = m_log->CountCall(operation)) {
    switch (fault->kind) {
      case HostFaultKind::Fail:
        return fault->hr;
      case HostFaultKind::Nothing:
        return S_OK;
      case HostFaultKind::OtherType:
        if (!answer) break;
        // An object where a number, a string, a list or a node was wanted:
        // a caller that does not clear what it was handed leaks a host
        // object, which every build counts.
        ::VariantInit(answer);
        answer->vt = VT_UNKNOWN;
        answer->punkVal = static_cast<IDataObj*>(CHostDataObj::Create().Detach());
        return S_OK;
    }
  }
  return m_failures.Take(operation, key);
}
