// The number of kernel handles this process has open, for the tests' leak
// checks: a test counts before and after the code under test, and every
// handle that code was given must be closed again.
//
// On Linux our platform layer counts its own handles. On Windows every slot
// of this process's handle table is tried with GetHandleInformation, which
// only the process's own table answers. GetProcessHandleCount would be the
// supported call, but Wine 8 answers 0 whatever the process holds, which
// would make every comparison pass; and the system's handle list
// (NtQuerySystemInformation), which Wine does answer, brought Wine 8's
// server down when asked while other processes started and ended, as test
// programs run side by side do.
#ifndef VELMORA_TESTS_SUPPORT_HANDLE_COUNT_H
#define VELMORA_TESTS_SUPPORT_HANDLE_COUNT_H

#include <windows.h>

namespace velmora_test {

// The handles open now; -1 when no way of counting answered.
LONG OpenHandles();

// How the last OpenHandles() call counted, for messages.
const char* HandleCountSource();

}  // namespace velmora_test

#endif  // VELMORA_TESTS_SUPPORT_HANDLE_COUNT_H
