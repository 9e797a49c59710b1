// The tests' count of this process's kernel handles (handle_count.h).
#include "tests/support/handle_count.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_test {

namespace {

const char* g_source = "none";

#ifdef _WIN32
// A process's handles are small multiples of 4, taken from the lowest free
// slot of its table and reused once closed, so every one held answers
// GetHandleInformation within a short distance of the last; a run of this
// many free slots past the last one held ends the table.
constexpr ULONG_PTR kHandleStep = 4;
constexpr ULONG kFreeRunThatEnds = 4096;
#endif

}  // namespace

LONG OpenHandles() {
#ifdef _WIN32
  LONG count = 0;
  ULONG freeRun = 0;
  for (ULONG_PTR value = kHandleStep; freeRun < kFreeRunThatEnds; value += kHandleStep) {
    DWORD flags = 0;
    if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) {
      ++count;
      freeRun = 0;
    } else {
      ++freeRun;
    }
  }
  g_source = "the handle table, slot by slot";
  return count;
#else
  g_source = "platform layer";
  return platform_testing::OpenHandleCount();
#endif
}

const char* HandleCountSource() { return g_source; }

}  // namespace velmora_test
