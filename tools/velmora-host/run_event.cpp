#include "velmora-host/run_event.h"

#include <atlbase.h>

namespace {

using StartupMethod = HRESULT (STDMETHODCALLTYPE IStartupClient3::*)(IDataObj*);
using ComponentMethod = HRESULT (STDMETHODCALLTYPE IBCStartupClnt::*)(IDataObj*);

// One row per event: the startup interface carries all but the component
// events; UpdateDataObject has arguments of its own and no row method.
struct EventRow {
  RunEvent event;
  const char* name;
  StartupMethod startup;
  ComponentMethod component;
};

const EventRow kEvents[] = {
    {RunEvent::StartRecord, "StartRecord", &IStartupClient3::StartRecord, nullptr},
    {RunEvent::StopRecord, "StopRecord", &IStartupClient3::StopRecord, nullptr},
    {RunEvent::StartReplay, "StartReplay", &IStartupClient3::StartReplay, nullptr},
    {RunEvent::StopReplay, "StopReplay", &IStartupClient3::StopReplay, nullptr},
    {RunEvent::StartIteration, "StartIteration", &IStartupClient3::StartIteration, nullptr},
    {RunEvent::StopIteration, "StopIteration", &IStartupClient3::StopIteration, nullptr},
    {RunEvent::CloseTest, "CloseTest", &IStartupClient3::CloseTest, nullptr},
    {RunEvent::UpdateDataObject, "UpdateDataObject", nullptr, nullptr},
    {RunEvent::StartPartialReplay, "StartPartialReplay", &IStartupClient3::StartPartialReplay, nullptr},
    {RunEvent::PostLoad, "PostLoad", &IStartupClient3::PostLoad, nullptr},
    {RunEvent::StartBPTRun, "StartBPTRun", &IStartupClient3::StartBPTRun, nullptr},
    {RunEvent::EndBPTRun, "EndBPTRun", &IStartupClient3::EndBPTRun, nullptr},
    {RunEvent::StartBCRecord, "StartBCRecord", nullptr, &IBCStartupClnt::StartBCRecord},
    {RunEvent::StopBCRecord, "StopBCRecord", nullptr, &IBCStartupClnt::StopBCRecord},
    {RunEvent::StartBCReplay, "StartBCReplay", nullptr, &IBCStartupClnt::StartBCReplay},
    {RunEvent::StopBCReplay, "StopBCReplay", nullptr, &IBCStartupClnt::StopBCReplay},
};

const EventRow& RowOf(RunEvent event) {
  for (const EventRow& row : kEvents) {
    if (row.event == event) return row;
  }
  return kEvents[0];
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
  if (row.component) {
    ATL::CComPtr<IBCStartupClnt> component;
    const HRESULT hr = ATL::QueryTo(addin, component);
    if (FAILED(hr)) return hr;
    return (component->*row.component)(data);
  }
  ATL::CComPtr<IStartupClient3> startup;
  const HRESULT hr = ATL::QueryTo(addin, startup);
  if (FAILED(hr)) return hr;
  if (event == RunEvent::UpdateDataObject) {
    // The host names its product and the test's version; the add-in reads neither.
    const ATL::CComBSTR product(OLESTR("velmora-host"));
    const ATL::CComBSTR version(OLESTR("1"));
    return startup->UpdateDataObject(data, product, version);
  }
  return (startup->*row.startup)(data);
}
