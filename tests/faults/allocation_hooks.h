// This test program's own operator new, which can be made to fail at its
// n-th call (Linux only: the allocation campaign runs under the sanitizers).
#ifndef VELMORA_TESTS_FAULTS_ALLOCATION_HOOKS_H
#define VELMORA_TESTS_FAULTS_ALLOCATION_HOOKS_H

#include <windows.h>

namespace velmora_faults {

#ifndef _WIN32
// From now on every operator new is counted from 0; the one counted
// `failAt` throws std::bad_alloc (a negative failAt: none).
void StartCountingCppAllocations(LONG failAt);
// Stops counting and failing; the count.
ULONG StopCountingCppAllocations();
// Whether the operator new above is the one that runs: under Valgrind it
// is Valgrind's, nothing is counted and no allocation can be failed.
bool CppAllocationsCounted();
#endif

}  // namespace velmora_faults

#endif  // VELMORA_TESTS_FAULTS_ALLOCATION_HOOKS_H
