#include "velmora-host/event_clock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#endif

#ifdef _WIN32

int64_t EventClockNanoseconds() {
  // The frequency is fixed at boot; asked once.
  static const int64_t frequency = [] {
    LARGE_INTEGER value = {};
    // Never fails on XP and later; a zero would be caught below.
    (void)QueryPerformanceFrequency(&value);
    return static_cast<int64_t>(value.QuadPart);
  }();
  LARGE_INTEGER now = {};
  (void)QueryPerformanceCounter(&now);  // never fails on XP and later
  if (frequency <= 0) return 0;
  // Whole seconds and the rest apart: ticks * 1e9 overflows 64 bits after
  // some fifteen minutes of uptime at a 10 MHz counter.
  const int64_t ticks = static_cast<int64_t>(now.QuadPart);
  return ticks / frequency * 1000000000 + ticks % frequency * 1000000000 / frequency;
}

#else

int64_t EventClockNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

#endif
