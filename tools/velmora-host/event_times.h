// The times of repeated events summed up per event kind: how many, the
// median, the 95th percentile and the longest, in milliseconds.
#ifndef VELMORA_TOOLS_HOST_EVENT_TIMES_H
#define VELMORA_TOOLS_HOST_EVENT_TIMES_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct TimeSummary {
  size_t count = 0;
  double median = 0;  // the middle time; with an even count, the mean of the middle two
  double p95 = 0;     // nearest rank: the smallest time that 95 % of the times do not exceed
  double max = 0;
};

// All zero for no times.
TimeSummary SummariseTimes(std::vector<double> times);

// (kind, time) pairs grouped by kind, the kinds in the order they first came.
std::vector<std::pair<std::string, TimeSummary>> SummariseByKind(
    const std::vector<std::pair<std::string, double>>& timed);

// A time in milliseconds as the text report writes it: "0.84", "12.31",
// "0.004" (three decimals below a tenth).
std::string MillisecondsText(double ms);

#endif  // VELMORA_TOOLS_HOST_EVENT_TIMES_H
