// What the benchmarks share: the lengths of the user's list they are run
// at, a clock for the timed part of an iteration, and the lists and files a
// run needs, made once and reused.
#ifndef VELMORA_BENCHMARKS_BENCH_SUPPORT_H
#define VELMORA_BENCHMARKS_BENCH_SUPPORT_H

#include <benchmark/benchmark.h>

#include <windows.h>

#include <atlbase.h>
#include <wide_string.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/app_rows.h"
#include "host/data_obj.h"

namespace velmora_bench {

// Every benchmark runs at these lengths; the report divides each time by
// the one at a tenth of the length.
inline constexpr int64_t kLengths[] = {10, 100, 1000, 10000};

// The benchmark's name at each length, the length as its argument, timed by
// the benchmark itself (setup and teardown stay outside the time). With
// iterations, each length runs that many times (its setup once), else as
// many as the library finds it needs.
void Register(const std::string& name, const std::function<void(benchmark::State&)>& run,
              int64_t (*iterations)(int64_t length) = nullptr);

// The time of one timed part, handed to the state when it ends.
class TimedPart {
 public:
  explicit TimedPart(benchmark::State& state) : m_state(state), m_start(std::chrono::steady_clock::now()) {}
  ~TimedPart() {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - m_start;
    m_state.SetIterationTime(elapsed.count());
  }
  TimedPart(const TimedPart&) = delete;
  TimedPart& operator=(const TimedPart&) = delete;

 private:
  benchmark::State& m_state;
  std::chrono::steady_clock::time_point m_start;
};

WideString Decimal(size_t value);

// The Windows paths of `count` existing program files ("prog<i>.exe") in a
// folder with a long name, made on first use and removed at exit: the
// executable lookup of a file row finds each and reads its long path.
const std::vector<WideString>& ProgramFiles(size_t count);

// Rows of the user's list. Command rows ("tool<i>.exe -x") touch no file;
// file rows name the program files above. Every row is marked for launching
// and for hooking child processes. The rows point into `texts`, which must
// outlive them.
enum class RowKind { Command, File };
std::vector<HostAppRow> ListRows(RowKind kind, size_t count, std::vector<WideString>& texts);

// A business component's data object: "FILES_LIST" with `count` of the
// program files above, and "DESC_LIST" with a flag for each.
ATL::CComPtr<CHostDataObj> ComponentData(size_t count);

}  // namespace velmora_bench

#endif  // VELMORA_BENCHMARKS_BENCH_SUPPORT_H
