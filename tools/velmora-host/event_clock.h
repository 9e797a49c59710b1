// The clock that times each run event: monotonic, and read around the
// add-in's call alone (the report is made afterwards).
#ifndef VELMORA_TOOLS_HOST_EVENT_CLOCK_H
#define VELMORA_TOOLS_HOST_EVENT_CLOCK_H

#include <cstdint>

// Nanoseconds from some fixed point of this process's life; only
// differences mean anything. Windows: QueryPerformanceCounter; Linux:
// std::chrono::steady_clock.
int64_t EventClockNanoseconds();

#endif  // VELMORA_TOOLS_HOST_EVENT_CLOCK_H
