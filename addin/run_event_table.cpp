/*
 * Holds the one table of run events, a row per event in RunEvent order, and answers every query
 * about an event from its row. RowOf picks a row by indexing with the enumerator, which two
 * compile-time checks keep correct: one on the row count and one on the order. FlagsAfter,
 * RunsWork and FixedAnswer predict an event's effect from its row and the flags before it.
 * DeliverRunEvent calls the row's delivery function, which asks the add-in for the carrying
 * interface and calls the event's method on it.
 */
#include "addin/run_event_table.h"

#include <atlbase.h>

namespace {

// Asks the add-in for I, then calls Method through it.
template <class I, HRESULT (STDMETHODCALLTYPE I::*Method)(IDataObj*)>
HRESULT Through(IUnknown* addin, IDataObj* data, BSTR, BSTR) {
  // The two string arguments are unnamed and dropped. Through shares UpdateDataObjectThrough's
  // signature so that every row's delivery fits RunEventDelivery.
  ATL::CComPtr<I> carrier;
  // A failed query returns its own HRESULT unchanged, so an add-in without the carrying interface
  // answers exactly as its QueryInterface did.
  const HRESULT hr = ATL::QueryTo(addin, carrier);
  if (FAILED(hr)) return hr;
  return (carrier.p->*Method)(data);
}

// The one event with arguments of its own: the host names its product and
// the test's version.
HRESULT UpdateDataObjectThrough(IUnknown* addin, IDataObj* data, BSTR product, BSTR version) {
  // Same steps as Through, but the two strings reach UpdateDataObject as given; they are null when
  // DeliverRunEvent's defaults are used.
  ATL::CComPtr<IStartupClient> startup;
  const HRESULT hr = ATL::QueryTo(addin, startup);
  if (FAILED(hr)) return hr;
  return startup->UpdateDataObject(data, product, version);
}

using C = RunEventInterface;
using F = FlagChange;
using W = RunEventWork;
using When = RunEventWhen;
using A = RunEventAnswer;

// clang-format off
constexpr RunEventRow kRows[] = {
    {.event = RunEvent::StartRecord, .name = "StartRecord", .carrier = C::Startup,
     .deliver = Through<IStartupClient, &IStartupClient::StartRecord>,
     .bptRun = F::Clear, .bcActive = F::Keep, .work = W::LaunchApplications, .when = When::Always, .answer = A::Ok},
    {.event = RunEvent::StopRecord, .name = "StopRecord", .carrier = C::Startup,
     .deliver = Through<IStartupClient, &IStartupClient::StopRecord>,
     .bptRun = F::Keep, .bcActive = F::Keep, .work = W::None, .when = When::Always, .answer = A::NotHandled},
    {.event = RunEvent::StartReplay, .name = "StartReplay", .carrier = C::Startup,
     .deliver = Through<IStartupClient, &IStartupClient::StartReplay>,
     .bptRun = F::Clear, .bcActive = F::Keep, .work = W::LaunchApplications, .when = When::Always, .answer = A::Ok},
    {.event = RunEvent::StopReplay, .name = "StopReplay", .carrier = C::Startup,
     .deliver = Through<IStartupClient, &IStartupClient::StopReplay>,
     .bptRun = F::Keep, .bcActive = F::Keep, .work = W::None, .when = When::Always, .answer = A::NotHandled},
    {.event = RunEvent::StartIteration, .name = "StartIteration", .carrier = C::Startup,
     .deliver = Through<IStartupClient, &IStartupClient::StartIteration>,
     .bptRun = F::Keep, .bcActive = F::Keep, .work = W::LaunchApplications, .when = When::OutsideComponentAndRun,
     .answer = A::Work},
    {.event = RunEvent::StopIteration, .name = "StopIteration", .carrier = C::Startup,
     .deliver = Through<IStartupClient, &IStartupClient::StopIteration>,
     .bptRun = F::Keep, .bcActive = F::Keep, .work = W::None, .when = When::Always, .answer = A::NotHandled},
    {.event = RunEvent::CloseTest, .name = "CloseTest", .carrier = C::Startup,
     .deliver = Through<IStartupClient, &IStartupClient::CloseTest>,
     .bptRun = F::Keep, .bcActive = F::Keep, .work = W::None, .when = When::Always, .answer = A::NotHandled},
    {.event = RunEvent::UpdateDataObject, .name = "UpdateDataObject", .carrier = C::Startup,
     .deliver = UpdateDataObjectThrough,
     .bptRun = F::Keep, .bcActive = F::Keep, .work = W::UpdateHookScope, .when = When::Always, .answer = A::Work},
    {.event = RunEvent::StartPartialReplay, .name = "StartPartialReplay", .carrier = C::Startup,
     .deliver = Through<IStartupClient, &IStartupClient::StartPartialReplay>,
     .bptRun = F::Keep, .bcActive = F::Keep, .work = W::None, .when = When::Always, .answer = A::NotHandled},
    {.event = RunEvent::PostLoad, .name = "PostLoad", .carrier = C::Startup2,
     .deliver = Through<IStartupClient2, &IStartupClient2::PostLoad>,
     .bptRun = F::Keep, .bcActive = F::Keep, .work = W::RegisterLauncher, .when = When::Always, .answer = A::Work},
    {.event = RunEvent::StartBPTRun, .name = "StartBPTRun", .carrier = C::Startup3,
     .deliver = Through<IStartupClient3, &IStartupClient3::StartBPTRun>,
     .bptRun = F::Set, .bcActive = F::Keep, .work = W::ClearBCApps, .when = When::Always, .answer = A::Work},
    {.event = RunEvent::EndBPTRun, .name = "EndBPTRun", .carrier = C::Startup3,
     .deliver = Through<IStartupClient3, &IStartupClient3::EndBPTRun>,
     .bptRun = F::Clear, .bcActive = F::Keep, .work = W::ClearBCApps, .when = When::Always, .answer = A::Work},
    {.event = RunEvent::StartBCRecord, .name = "StartBCRecord", .carrier = C::Component,
     .deliver = Through<IBCStartupClnt, &IBCStartupClnt::StartBCRecord>,
     .bptRun = F::Clear, .bcActive = F::Set, .work = W::None, .when = When::Always, .answer = A::Ok},
    {.event = RunEvent::StopBCRecord, .name = "StopBCRecord", .carrier = C::Component,
     .deliver = Through<IBCStartupClnt, &IBCStartupClnt::StopBCRecord>,
     .bptRun = F::Keep, .bcActive = F::Clear, .work = W::None, .when = When::Always, .answer = A::Ok},
    {.event = RunEvent::StartBCReplay, .name = "StartBCReplay", .carrier = C::Component,
     .deliver = Through<IBCStartupClnt, &IBCStartupClnt::StartBCReplay>,
     .bptRun = F::Keep, .bcActive = F::Set, .work = W::AccumulateBCApps, .when = When::InsideRun, .answer = A::Work},
    {.event = RunEvent::StopBCReplay, .name = "StopBCReplay", .carrier = C::Component,
     .deliver = Through<IBCStartupClnt, &IBCStartupClnt::StopBCReplay>,
     .bptRun = F::Keep, .bcActive = F::Clear, .work = W::None, .when = When::Always, .answer = A::Ok},
};
// clang-format on

static_assert(sizeof kRows / sizeof kRows[0] == kRunEventCount, "one row per run event");

// Checks that each row's event, cast to size_t, equals its index. Through the static_assert in
// RunEventRows, a row out of place fails the build instead of making RowOf return a wrong row.
constexpr bool InEventOrder() {
  for (size_t i = 0; i < kRunEventCount; ++i) {
    if (static_cast<size_t>(kRows[i].event) != i) return false;
  }
  return true;
}

// Keep passes the flag through unchanged, even a nonzero value other than 1; Clear gives 0 and Set
// gives 1. For example, a flag of 1 with Clear gives 0. A value outside the enumerators keeps the
// flag.
BOOL Changed(BOOL flag, FlagChange change) {
  switch (change) {
    case FlagChange::Keep: return flag;
    case FlagChange::Clear: return 0;
    case FlagChange::Set: return 1;
  }
  return flag;
}

}  // namespace

// count is written without a check, so the caller must pass a valid pointer.
const RunEventRow* RunEventRows(size_t* count) {
  static_assert(InEventOrder(), "rows in RunEvent order");
  *count = kRunEventCount;
  return kRows;
}

// An index past the last event falls back to StartRecord's row. A cast value of 16 therefore reads
// as StartRecord in every query below, and in DeliverRunEvent too.
const RunEventRow& RowOf(RunEvent event) {
  const size_t index = static_cast<size_t>(event);
  return index < kRunEventCount ? kRows[index] : kRows[0];
}

// A value outside the four enumerators falls through the switch to the final return.
const char* InterfaceName(RunEventInterface carrier) {
  switch (carrier) {
    case RunEventInterface::Startup: return "IStartupClient";
    case RunEventInterface::Startup2: return "IStartupClient2";
    case RunEventInterface::Startup3: return "IStartupClient3";
    case RunEventInterface::Component: return "IBCStartupClnt";
  }
  return "";
}

const char* RunEventName(RunEvent event) { return RowOf(event).name; }

// The match is exact and case-sensitive, a linear search of the sixteen rows; any other name gives
// nullopt.
std::optional<RunEvent> RunEventNamed(const std::string& name) {
  for (const RunEventRow& row : kRows) {
    if (name == row.name) return row.event;
  }
  return std::nullopt;
}

// The separator is added only once a name is already present, so there is none before the first
// name and none after the last.
std::string RunEventNames() {
  std::string names;
  for (const RunEventRow& row : kRows) {
    if (!names.empty()) names += ", ";
    names += row.name;
  }
  return names;
}

// True for every Ok and Work row; false only for the five NotHandled rows (StopRecord, StopReplay,
// StopIteration, CloseTest, StartPartialReplay).
bool RefusedDuringWork(RunEvent event) { return RowOf(event).answer != RunEventAnswer::NotHandled; }

// Each flag is changed on its own. For example, StartBCRecord from {bptRun 1, bcActive 0} gives
// {0, 1}.
RunFlags FlagsAfter(RunEvent event, const RunFlags& before) {
  const RunEventRow& row = RowOf(event);
  return RunFlags{Changed(before.bptRun, row.bptRun), Changed(before.bcActive, row.bcActive)};
}

// The condition reads the flags from before the event. For example, StartIteration with bcActive 1
// returns false. StartBCReplay returns true only when bptRun is nonzero, since any nonzero value
// counts.
bool RunsWork(RunEvent event, const RunFlags& before) {
  const RunEventRow& row = RowOf(event);
  if (row.work == RunEventWork::None) return false;
  switch (row.when) {
    case RunEventWhen::Always: return true;
    case RunEventWhen::OutsideComponentAndRun: return !before.bcActive && !before.bptRun;
    case RunEventWhen::InsideRun: return before.bptRun != 0;
  }
  return false;
}

// Ok rows answer S_OK even when they have work, as StartRecord does. For a Work row the answer is
// S_OK when RunsWork says the work is skipped, and nullopt otherwise. For example, StartBCReplay
// with bptRun 0 gives S_OK, and with bptRun 1 gives nullopt.
std::optional<HRESULT> FixedAnswer(RunEvent event, const RunFlags& before) {
  switch (RowOf(event).answer) {
    case RunEventAnswer::Ok: return S_OK;
    case RunEventAnswer::NotHandled: return E_NOTIMPL;
    case RunEventAnswer::Work: break;
  }
  if (!RunsWork(event, before)) return S_OK;
  return std::nullopt;
}

// The row comes from RowOf, so an out-of-range event is delivered as StartRecord.
HRESULT DeliverRunEvent(IUnknown* addin, RunEvent event, IDataObj* data, BSTR product, BSTR version) {
  return RowOf(event).deliver(addin, data, product, version);
}
