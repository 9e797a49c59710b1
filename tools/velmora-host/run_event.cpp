#include "velmora-host/run_event.h"

#include <atlbase.h>
#include <atlguard.h>

namespace {

template <class I>
using EventMethod = HRESULT (STDMETHODCALLTYPE I::*)(IDataObj*);

// One row per event, with its method in the interface that introduced it:
// the host asks for that interface, so an add-in that stops at an earlier
// version of the startup interface still gets the events it knows. Exactly
// one method is set; UpdateDataObject has arguments of its own and none.
struct EventRow {
  RunEvent event;
  const char* name;
  EventMethod<IStartupClient> startup = nullptr;
  EventMethod<IStartupClient2> startup2 = nullptr;
  EventMethod<IStartupClient3> startup3 = nullptr;
  EventMethod<IBCStartupClnt> component = nullptr;
};

EventRow Startup(RunEvent event, const char* name, EventMethod<IStartupClient> method) {
  EventRow row{event, name};
  row.startup = method;
  return row;
}

EventRow Startup2(RunEvent event, const char* name, EventMethod<IStartupClient2> method) {
  EventRow row{event, name};
  row.startup2 = method;
  return row;
}

EventRow Startup3(RunEvent event, const char* name, EventMethod<IStartupClient3> method) {
  EventRow row{event, name};
  row.startup3 = method;
  return row;
}

EventRow Component(RunEvent event, const char* name, EventMethod<IBCStartupClnt> method) {
  EventRow row{event, name};
  row.component = method;
  return row;
}

const EventRow kEvents[] = {
    Startup(RunEvent::StartRecord, "StartRecord", &IStartupClient::StartRecord),
    Startup(RunEvent::StopRecord, "StopRecord", &IStartupClient::StopRecord),
    Startup(RunEvent::StartReplay, "StartReplay", &IStartupClient::StartReplay),
    Startup(RunEvent::StopReplay, "StopReplay", &IStartupClient::StopReplay),
    Startup(RunEvent::StartIteration, "StartIteration", &IStartupClient::StartIteration),
    Startup(RunEvent::StopIteration, "StopIteration", &IStartupClient::StopIteration),
    Startup(RunEvent::CloseTest, "CloseTest", &IStartupClient::CloseTest),
    Startup(RunEvent::UpdateDataObject, "UpdateDataObject", nullptr),
    Startup(RunEvent::StartPartialReplay, "StartPartialReplay", &IStartupClient::StartPartialReplay),
    Startup2(RunEvent::PostLoad, "PostLoad", &IStartupClient2::PostLoad),
    Startup3(RunEvent::StartBPTRun, "StartBPTRun", &IStartupClient3::StartBPTRun),
    Startup3(RunEvent::EndBPTRun, "EndBPTRun", &IStartupClient3::EndBPTRun),
    Component(RunEvent::StartBCRecord, "StartBCRecord", &IBCStartupClnt::StartBCRecord),
    Component(RunEvent::StopBCRecord, "StopBCRecord", &IBCStartupClnt::StopBCRecord),
    Component(RunEvent::StartBCReplay, "StartBCReplay", &IBCStartupClnt::StartBCReplay),
    Component(RunEvent::StopBCReplay, "StopBCReplay", &IBCStartupClnt::StopBCReplay),
};

const EventRow& RowOf(RunEvent event) {
  for (const EventRow& row : kEvents) {
    if (row.event == event) return row;
  }
  return kEvents[0];
}

// Asks the add-in for I and calls method through it.
template <class I>
HRESULT CallThrough(IUnknown* addin, EventMethod<I> method, IDataObj* data) {
  ATL::CComPtr<I> carrier;
  const HRESULT hr = ATL::QueryTo(addin, carrier);
  if (FAILED(hr)) return hr;
  return (carrier.p->*method)(data);
}

HRESULT UpdateDataObject(IUnknown* addin, IDataObj* data) {
  ATL::CComPtr<IStartupClient> startup;
  const HRESULT hr = ATL::QueryTo(addin, startup);
  if (FAILED(hr)) return hr;
  // The host names its product and the test's version; the add-in reads
  // neither. Strings it has no memory for end the delivery with
  // E_OUTOFMEMORY, as its result, not as an exception.
  return GuardComCall([&]() -> HRESULT {
    const ATL::CComBSTR product(OLESTR("velmora-host"));
    const ATL::CComBSTR version(OLESTR("1"));
    return startup->UpdateDataObject(data, product, version);
  });
}

}  // namespace

const char* RunEventName(RunEvent event) { return RowOf(event).name; }

std::optional<RunEvent> RunEventNamed(const std::string& name) {
  for (const EventRow& row : kEvents) {
    if (name == row.name) return row.event;
  }
  return std::nullopt;
}

std::string RunEventNames() {
  std::string names;
  for (const EventRow& row : kEvents) {
    if (!names.empty()) names += ", ";
    names += row.name;
  }
  return names;
}

HRESULT DeliverRunEvent(IUnknown* addin, RunEvent event, IDataObj* data) {
  const EventRow& row = RowOf(event);
  if (event == RunEvent::UpdateDataObject) return UpdateDataObject(addin, data);
  if (row.startup) return CallThrough<IStartupClient>(addin, row.startup, data);
  if (row.startup2) return CallThrough<IStartupClient2>(addin, row.startup2, data);
  if (row.startup3) return CallThrough<IStartupClient3>(addin, row.startup3, data);
  return CallThrough<IBCStartupClnt>(addin, row.component, data);
}
