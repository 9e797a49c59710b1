// The host's run events, one row each: the name the host's interfaces give
// it, the interface that introduced it, what it does to the add-in's two run
// flags, the work it hands on and what it answers. The add-in object's own
// methods (run_events.cpp) are the behaviour; this table is the one
// statement of it that the host program, the stress host, the soak run and
// the tests read. Adding an event means the IDL, the object's method and a
// row here.
//
// The order of RunEvent is fixed: saved fuzzer inputs name events by it, so
// a new event goes last.
#ifndef VELMORA_ADDIN_RUN_EVENT_TABLE_H
#define VELMORA_ADDIN_RUN_EVENT_TABLE_H

#include <windows.h>

#include <velmora.h>

#include <cstddef>
#include <optional>
#include <string>

enum class RunEvent {
  StartRecord,
  StopRecord,
  StartReplay,
  StopReplay,
  StartIteration,
  StopIteration,
  CloseTest,
  UpdateDataObject,
  StartPartialReplay,
  PostLoad,
  StartBPTRun,
  EndBPTRun,
  StartBCRecord,
  StopBCRecord,
  StartBCReplay,
  StopBCReplay,
};
// Counts to the last event above.
constexpr size_t kRunEventCount = static_cast<size_t>(RunEvent::StopBCReplay) + 1;

// The interface a host asks for to deliver the event: an add-in that stops
// at an earlier version of the startup interface still gets the events that
// version knows.
enum class RunEventInterface { Startup, Startup2, Startup3, Component };

// What an event does to one run flag.
enum class FlagChange { Keep, Clear, Set };

// The work an event hands on, by the add-in object's operation.
enum class RunEventWork {
  None,
  LaunchApplications,
  UpdateHookScope,
  RegisterLauncher,
  ClearBCApps,
  AccumulateBCApps,
};

// When the work runs, judged by the flags as the event found them (no event
// changes the flag its own condition reads).
enum class RunEventWhen {
  Always,
  // Not inside a business component or a business-process run.
  OutsideComponentAndRun,
  // Inside a business-process run only.
  InsideRun,
};

// What the event answers.
enum class RunEventAnswer {
  Ok,          // S_OK, whatever the work gave
  NotHandled,  // E_NOTIMPL, and the data object is not looked at
  Work,        // the work's result; S_OK when the work was skipped
};

// Calls the event's method through its interface, asked of the add-in.
using RunEventDelivery = HRESULT (*)(IUnknown* addin, IDataObj* data, BSTR product, BSTR version);

struct RunEventRow {
  RunEvent event;
  const char* name;
  RunEventInterface carrier;
  RunEventDelivery deliver;
  FlagChange bptRun;
  FlagChange bcActive;
  RunEventWork work;
  RunEventWhen when;
  RunEventAnswer answer;
};

// What a handled event (one whose answer is not NotHandled) answers when it
// arrives while another event's work is still in progress, as an outgoing
// call of that work lets the apartment deliver it: the event is refused and
// changes nothing, neither flag nor list nor tree, and the host is told so.
// The host's next event of that kind does the work; nothing half-done is
// left to repair. Property reads and the rack's calls are no run events and
// are never refused.
constexpr HRESULT kRunEventRefused = RPC_E_CALL_REJECTED;
// Whether the event is refused that way during another event's work.
bool RefusedDuringWork(RunEvent event);

// Every row, in RunEvent order.
const RunEventRow* RunEventRows(size_t* count);

const RunEventRow& RowOf(RunEvent event);
// "IStartupClient", ..., as the type library names the interface.
const char* InterfaceName(RunEventInterface carrier);
const char* RunEventName(RunEvent event);
std::optional<RunEvent> RunEventNamed(const std::string& name);
// "StartRecord, StopRecord, ...", for a message.
std::string RunEventNames();

// The two run flags as the table predicts them.
struct RunFlags {
  BOOL bptRun = 0;
  BOOL bcActive = 0;
};

// The flags after the event, from the flags before it.
RunFlags FlagsAfter(RunEvent event, const RunFlags& before);
// Whether the event hands its work on, given the flags before it.
bool RunsWork(RunEvent event, const RunFlags& before);
// The answer the event must give whatever its work gives, or nothing when
// the answer is the work's own.
std::optional<HRESULT> FixedAnswer(RunEvent event, const RunFlags& before);

// Delivers one event through the interface that carries it, as a host does.
// An add-in without that interface answers E_NOINTERFACE here. product and
// version are UpdateDataObject's two strings (the add-in reads neither).
[[nodiscard]] HRESULT DeliverRunEvent(IUnknown* addin, RunEvent event, IDataObj* data, BSTR product = nullptr,
                                      BSTR version = nullptr);

#endif  // VELMORA_ADDIN_RUN_EVENT_TABLE_H
