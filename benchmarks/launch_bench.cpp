// The launch pass with N rows marked for launching whose processes are all
// still running from the pass before: the pass asks each process whether it
// has exited, finds its entry and carries it over, and launches nothing.
// The processes are started by the pass itself before the timed part and
// ended after it; none outlives the benchmark.
#include <benchmark/benchmark.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/bench_support.h"
#include "host/variants.h"
#include "launch/launch_pass.h"

using ATL::CComPtr;

namespace velmora_bench {
namespace {

// The idle program, built beside this one.
WideString IdleProgramPath() {
  std::vector<WCHAR> buffer(1041, 0);
  (void)GetModuleFileNameW(nullptr, buffer.data(), 1040);  // an empty path finds no program: the setup fails loudly
  WideString path(buffer.data());
  path.erase(path.find_last_of(OLECHAR('\\')) + 1);
  return path + OLESTR("velmora_bench_idle.exe");
}

// Whether the process is asleep, waiting to be ended: a process still
// starting takes the machine's time from the timed part.
bool IsAsleep(HANDLE process) {
  const DWORD pid = GetProcessId(process);
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  const size_t end = text.rfind(')');
  return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'S';
}

// Waits until every process has started and gone to sleep; false when some
// did not within a minute.
bool AllAsleep(const std::vector<HANDLE>& processes) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (const HANDLE process : processes) {
    while (!IsAsleep(process)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      Sleep(1);
    }
  }
  return true;
}

// The handles of the table's processes.
std::vector<HANDLE> Handles(const LaunchedAppTable& table) {
  std::vector<HANDLE> handles;
  for (const LaunchedAppTable::View& view : table.Entries()) handles.push_back(view.process);
  std::sort(handles.begin(), handles.end());
  return handles;
}

// N idle processes launched by the pass from N command rows, ended when it goes.
class RunningList {
 public:
  explicit RunningList(size_t length) : m_data(CHostDataObj::Create()) {
    const WideString program = OLESTR("\"") + IdleProgramPath() + OLESTR("\" ");
    for (size_t i = 0; i < length; ++i) m_commands.push_back(program + Decimal(i));
    std::vector<HostAppRow> rows;
    for (const WideString& command : m_commands) {
      rows.push_back(
          {.app = command.c_str(), .file = nullptr, .dir = nullptr, .args = nullptr, .launch = 1, .children = 1});
    }
    m_data->SetItem(OLESTR("RUN_OPT"), HostI4(2));
    m_data->SetItem(OLESTR("SPECAPP_DSC_OPT"), HostI4(1));
    (void)HostSetAppRows(*m_data, rows);  // the launch count below tells whether the list was stored
    (void)launch_pass::Run(m_data, nullptr, table);  // as for the count
    m_launched = Handles(*table);
    m_settled = AllAsleep(m_launched);
  }
  ~RunningList() {
    // The pass never ends what it launched; the benchmark does, then the
    // table closes the handles, which reaps the processes.
    for (const HANDLE process : Handles(*table)) (void)TerminateProcess(process, 0);  // one already gone is gone
    table.reset();
  }
  RunningList(const RunningList&) = delete;
  RunningList& operator=(const RunningList&) = delete;

  bool AllRunning(size_t length) const { return m_launched.size() == length && m_settled; }
  // True when the table still holds exactly the processes of the first pass.
  bool NothingLaunched() const { return Handles(*table) == m_launched; }
  IDataObj* Data() const { return m_data; }

  std::unique_ptr<LaunchedAppTable> table = std::make_unique<LaunchedAppTable>();

 private:
  CComPtr<CHostDataObj> m_data;
  std::vector<WideString> m_commands;
  std::vector<HANDLE> m_launched;
  bool m_settled = false;
};

// Fixed counts: the processes are started once per length, not once per
// round the library would make to find a count.
int64_t PassIterations(int64_t length) { return std::max<int64_t>(5, 20000 / length); }

// Starts the list's processes, times `step` once per iteration while they
// all run, and checks at the end that the table still holds exactly the
// processes the first pass launched: nothing was launched again or let go.
void WhileListRuns(benchmark::State& state, const std::function<HRESULT(RunningList&)>& step) {
  const size_t length = static_cast<size_t>(state.range(0));
  RunningList list(length);
  if (!list.AllRunning(length)) {
    state.SkipWithError("the pass before the timed ones did not launch every row, or they did not settle");
    return;
  }
  for (auto _ : state) {
    HRESULT hr = S_OK;
    {
      const TimedPart timed(state);
      hr = step(list);
    }
    if (FAILED(hr)) state.SkipWithError("the timed step failed");
  }
  if (!list.NothingLaunched()) state.SkipWithError("the table no longer holds the processes first launched");
}

void LaunchPass(benchmark::State& state) {
  WhileListRuns(state, [](RunningList& list) { return launch_pass::Run(list.Data(), nullptr, list.table); });
}

void ReleaseExited(benchmark::State& state) {
  WhileListRuns(state, [](RunningList& list) {
    list.table->ReleaseExitedProcesses();
    return S_OK;
  });
}

const bool kRegistered = [] {
  Register("launch/pass-carried-over", LaunchPass, PassIterations);
  Register("launch/release-exited", ReleaseExited, PassIterations);
  return true;
}();

}  // namespace
}  // namespace velmora_bench
