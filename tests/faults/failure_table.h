// What a run event must return when one of the calls it makes fails: the
// add-in's failure handling as one table, keyed by the event's kind of work
// and by the failed call, so that the harness checks every failed call
// against the same rules instead of each test restating them.
#ifndef VELMORA_TESTS_FAULTS_FAILURE_TABLE_H
#define VELMORA_TESTS_FAULTS_FAILURE_TABLE_H

#include <windows.h>

#include "host/call_log.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_faults {

// The work a run event does, as far as its failures go.
enum class EventContext {
  Attach,              // SetRack: never fails
  Update,              // UpdateDataObject: the hook-scope update
  PostLoad,            // the launcher's registration, then one update
  QuietLaunchPass,     // StartRecord, StartReplay: the pass's result is not passed on
  ReportedLaunchPass,  // StartIteration: the pass's result is the event's
  BCReplay,            // StartBCReplay inside a business-process run
  FlagOnly,            // events that only set or clear the run flags
};

enum class Outcome {
  Unchanged,   // the failure is dropped: the result is the one without a fault
  Injected,    // the failed call's HRESULT is the result
  Fixed,       // this result, whatever the call gave
  AnyFailure,  // some failure HRESULT
  UnchangedOrFailure,  // dropped where the call was a fallback's, a failure where it was needed
};

struct Expectation {
  Outcome outcome = Outcome::Unchanged;
  HRESULT hr = S_OK;  // for Fixed
  const char* why = "";
};

Expectation ExpectedForHostFault(EventContext context, const CHostCall& failed, HostFaultKind kind);

#ifndef _WIN32
Expectation ExpectedForPlatformFault(EventContext context, platform_testing::FaultedCall call,
                                     const platform_testing::CallFault& fault);
#endif

// The operations whose call hands back something (an object, a string, an
// array, a VARIANT, a value): they are also answered with success and
// nothing. Those handing back a VARIANT are also answered with another type.
bool HandsBackSomething(HostOperation operation);
bool HandsBackVariant(HostOperation operation);

}  // namespace velmora_faults

#endif  // VELMORA_TESTS_FAULTS_FAILURE_TABLE_H
