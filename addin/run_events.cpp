// The host's run events. Each one either does nothing, records a phase in
// one of the two run flags, or hands the event's data object on. The flags
// change before the forwarded work runs and are not restored when it fails.
// No event checks the data object itself: the receiving work answers a null
// one.
//
// The work calls out (to the host's objects, to the run-mode provider and
// the launcher component, which may live in another process, to the shell),
// and in a single-threaded apartment a call that waits pumps messages: the
// host may deliver its next run event before the work's call returns. Such
// an event is refused (run_event_table.h says with what), so that no work
// ever runs inside another and finds its tables, lists or flags changed
// under it.
#include "addin/velmora_obj.h"

#include <wide_string.h>

namespace {

// Marks an event's work as in progress for as long as it runs.
class CRunEventInProgress {
 public:
  explicit CRunEventInProgress(bool& inProgress) : m_inProgress(inProgress) { m_inProgress = true; }
  ~CRunEventInProgress() { m_inProgress = false; }
  CRunEventInProgress(const CRunEventInProgress&) = delete;
  CRunEventInProgress& operator=(const CRunEventInProgress&) = delete;

 private:
  bool& m_inProgress;
};

void ReportRefused(RunEvent event) {
  WideString line(OLESTR("KexDbg: "));
  for (const char* c = RunEventName(event); *c; ++c) line += static_cast<OLECHAR>(*c);
  line += OLESTR(" refused: another run event's work is in progress");
  OutputDebugStringW(line.c_str());
}

}  // namespace

template <class Body>
HRESULT CVelmoraObj::AsRunEvent(RunEvent event, Body&& body) {
  if (m_bRunEventInProgress) {
    ReportRefused(event);
    return kRunEventRefused;
  }
  const CRunEventInProgress inProgress(m_bRunEventInProgress);
  return body();
}

HRESULT CVelmoraObj::NotHandled() { return E_NOTIMPL; }

HRESULT CVelmoraObj::StartLaunchingPhase(IDataObj* pDataObj) {
  m_bBPTRun = 0;
  // A launch that fails must not fail the host's recording or run.
  (void)LaunchApplications(pDataObj);
  return S_OK;
}

STDMETHODIMP CVelmoraObj::StartRecord(IDataObj* pDataObj) {
  return AsRunEvent(RunEvent::StartRecord, [&] { return StartLaunchingPhase(pDataObj); });
}

STDMETHODIMP CVelmoraObj::StopRecord(IDataObj*) { return NotHandled(); }

STDMETHODIMP CVelmoraObj::StartReplay(IDataObj* pDataObj) {
  return AsRunEvent(RunEvent::StartReplay, [&] { return StartLaunchingPhase(pDataObj); });
}

STDMETHODIMP CVelmoraObj::StopReplay(IDataObj*) { return NotHandled(); }

STDMETHODIMP CVelmoraObj::StartIteration(IDataObj* pDataObj) {
  return AsRunEvent(RunEvent::StartIteration, [&] {
    // Inside a business component or a business-process run the components
    // launch what they need; the test's own list is not launched again.
    if (m_bBCActive || m_bBPTRun) return S_OK;
    return LaunchApplications(pDataObj);
  });
}

STDMETHODIMP CVelmoraObj::StopIteration(IDataObj*) { return NotHandled(); }

STDMETHODIMP CVelmoraObj::CloseTest(IDataObj*) { return NotHandled(); }

STDMETHODIMP CVelmoraObj::UpdateDataObject(IDataObj* pDataObj, BSTR, BSTR) {
  return AsRunEvent(RunEvent::UpdateDataObject, [&] { return UpdateHookScope(pDataObj); });
}

STDMETHODIMP CVelmoraObj::StartPartialReplay(IDataObj*) { return NotHandled(); }

STDMETHODIMP CVelmoraObj::PostLoad(IDataObj* pDataObj) {
  return AsRunEvent(RunEvent::PostLoad, [&] { return RegisterLauncher(pDataObj); });
}

STDMETHODIMP CVelmoraObj::StartBPTRun(IDataObj*) {
  return AsRunEvent(RunEvent::StartBPTRun, [&] {
    m_bBPTRun = 1;
    return ClearBCApps();
  });
}

STDMETHODIMP CVelmoraObj::EndBPTRun(IDataObj*) {
  return AsRunEvent(RunEvent::EndBPTRun, [&] {
    const HRESULT hr = ClearBCApps();
    m_bBPTRun = 0;
    return hr;
  });
}

STDMETHODIMP CVelmoraObj::StartBCRecord(IDataObj*) {
  return AsRunEvent(RunEvent::StartBCRecord, [&] {
    // A component being recorded ends the business-process state.
    m_bBPTRun = 0;
    m_bBCActive = 1;
    return S_OK;
  });
}

STDMETHODIMP CVelmoraObj::StopBCRecord(IDataObj*) {
  return AsRunEvent(RunEvent::StopBCRecord, [&] {
    m_bBCActive = 0;
    return S_OK;
  });
}

STDMETHODIMP CVelmoraObj::StartBCReplay(IDataObj* pDataObj) {
  return AsRunEvent(RunEvent::StartBCReplay, [&] {
    m_bBCActive = 1;
    if (!m_bBPTRun) return S_OK;
    return AccumulateBCApps(pDataObj);
  });
}

STDMETHODIMP CVelmoraObj::StopBCReplay(IDataObj*) {
  return AsRunEvent(RunEvent::StopBCReplay, [&] {
    m_bBCActive = 0;
    return S_OK;
  });
}
