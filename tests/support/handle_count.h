// The number of kernel handles this process has open, for the tests' leak
// checks: a test counts before and after the code under test, and every
// handle that code was given must be closed again.
//
// On Linux our platform layer counts its own handles. On Windows the handle
// list of the whole system is asked (NtQuerySystemInformation) and the
// entries owned by this process are counted: GetProcessHandleCount would be
// the supported call, but Wine 8 answers 0 whatever the process holds, which
// would make every comparison pass. The list is also what Windows answers,
// so one way of counting serves both (the extended list first on Windows,
// the short one first under Wine: see handle_count.cpp);
// GetProcessHandleCount is only the last resort, when neither list can be had.
#ifndef VELMORA_TESTS_SUPPORT_HANDLE_COUNT_H
#define VELMORA_TESTS_SUPPORT_HANDLE_COUNT_H

#include <windows.h>

namespace velmora_test {

// The handles open now; -1 when no way of counting answered.
LONG OpenHandles();

// Which way of counting answered the last OpenHandles() call, for messages:
// "platform layer", "SystemExtendedHandleInformation",
// "SystemHandleInformation", "GetProcessHandleCount" or "none".
const char* HandleCountSource();

}  // namespace velmora_test

#endif  // VELMORA_TESTS_SUPPORT_HANDLE_COUNT_H
