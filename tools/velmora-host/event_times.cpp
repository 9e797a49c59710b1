/*
 * Summarises time samples. SummariseTimes sorts its own copy and reads the count, median,
 * nearest-rank 95th percentile and maximum from it. SummariseByKind groups the samples by kind and
 * summarises each group, and MillisecondsText formats one time for the report.
 */
#include "velmora-host/event_times.h"

#include <algorithm>
#include <cstdio>

TimeSummary SummariseTimes(std::vector<double> times) {
  TimeSummary summary;
  summary.count = times.size();
  if (times.empty()) return summary;
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  summary.median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  // Rank ceil(0.95 n), counted from 1, in whole numbers: no rounding of 0.95 n.
  const size_t rank = (95 * n + 99) / 100;
  // For n = 10 the rank is (950 + 99) / 100 = 10, the largest time; for n = 20 it is 1999 / 100 =
  // 19.
  summary.p95 = times[rank - 1];
  summary.max = times.back();
  return summary;
}

std::vector<std::pair<std::string, TimeSummary>> SummariseByKind(
    const std::vector<std::pair<std::string, double>>& timed) {
  std::vector<std::pair<std::string, std::vector<double>>> groups;
  for (const auto& item : timed) {
    // A linear search for each sample keeps the groups in the order their kinds first appeared.
    auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == item.first; });
    if (group == groups.end()) group = groups.insert(groups.end(), {item.first, {}});
    group->second.push_back(item.second);
  }
  std::vector<std::pair<std::string, TimeSummary>> summaries;
  for (auto& group : groups) summaries.emplace_back(group.first, SummariseTimes(std::move(group.second)));
  return summaries;
}

std::string MillisecondsText(double ms) {
  char text[32] = {};
  // A time too long for the buffer is cut short, never written past it.
  (void)std::snprintf(text, sizeof text, ms < 0.1 ? "%.3f" : "%.2f", ms);
  return text;
}
