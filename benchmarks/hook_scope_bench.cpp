// The hook-scope update as the host drives it (UpdateDataObject on the
// add-in object), with N listed applications: a first update on a fresh
// tree, and the third in a row, which replays what the second saved, resets
// every entry the first created and writes the scope again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/bench_support.h"
#include "benchmarks/silent_options_node.h"
#include "tests/events/scope_host.h"

using ATL::CComPtr;

namespace velmora_bench {
namespace {

// The hook-scope tests' host, built and torn down around one iteration. With
// a silent tree the rack hands the add-in that tree instead of the recording one.
class ScopeBenchHost : public ScopeHostTest {
 public:
  explicit ScopeBenchHost(bool silent) {
    if (silent) {
      silentTree = CSilentOptionsNode::Create();
      rack->PutObject(OLESTR("TestOptions"), silentTree);
    }
    SetUp();
  }
  ~ScopeBenchHost() override { TearDown(); }
  void TestBody() override {}

  // Before update number `update` (1: the first): the silent tree answers as
  // the recording one would, the entries missing at first and there after.
  void BeforeUpdate(int update) {
    if (silentTree) silentTree->AnswerEntriesExist(update > 1);
  }

  CComPtr<CSilentOptionsNode> silentTree;
};

struct UpdateCase {
  std::string name;
  RowKind rows;
  // "RUN_OPT" of the timed update; the updates before it are in scope mode 2.
  LONG mode;
  // 1: the first update; 3: the third in a row.
  int timedUpdate;
  // During a business-process run, with as many component files accumulated
  // as there are rows.
  bool businessProcessRun;
  bool silentTree;
};

void RunUpdate(benchmark::State& state, const UpdateCase& c) {
  const size_t length = static_cast<size_t>(state.range(0));
  std::vector<WideString> texts;
  const std::vector<HostAppRow> rows = ListRows(c.rows, length, texts);
  const CComPtr<CHostDataObj> component = c.businessProcessRun ? ComponentData(length) : nullptr;
  for (auto _ : state) {
    ScopeBenchHost host(c.silentTree);
    host.SetRows(rows);
    host.SetRunOptions(2);
    if (component) {
      (void)host.startup->StartBPTRun(nullptr);  // clears an accumulator that is empty anyway
      if (host.bc->StartBCReplay(component) != S_OK) state.SkipWithError("the component's files were not accumulated");
    }
    for (int update = 1; update < c.timedUpdate; ++update) {
      host.BeforeUpdate(update);
      if (FAILED(host.Update())) state.SkipWithError("an update before the timed one failed");
    }
    host.SetRunOptions(c.mode);
    host.BeforeUpdate(c.timedUpdate);
    // The record of the updates before is no part of this one's cost.
    host.log->Clear();
    HRESULT hr = S_OK;
    {
      const TimedPart timed(state);
      hr = host.Update();
    }
    if (hr != S_OK) state.SkipWithError("the update failed");
    // What the host was asked per process entry (the rows, the host's own
    // executable and Explorer): the same at every length.
    state.counters["host_calls_per_entry"] =
        static_cast<double>(host.log->All().size()) / static_cast<double>(length + 2);
  }
  state.SetComplexityN(static_cast<int64_t>(length));
}

const UpdateCase kUpdates[] = {
    {.name = "update/command/mode2/first", .rows = RowKind::Command, .mode = 2, .timedUpdate = 1,
     .businessProcessRun = false, .silentTree = false},
    {.name = "update/command/mode2/third", .rows = RowKind::Command, .mode = 2, .timedUpdate = 3,
     .businessProcessRun = false, .silentTree = false},
    {.name = "update/file/mode2/first", .rows = RowKind::File, .mode = 2, .timedUpdate = 1,
     .businessProcessRun = false, .silentTree = false},
    {.name = "update/file/mode2/third", .rows = RowKind::File, .mode = 2, .timedUpdate = 3,
     .businessProcessRun = false, .silentTree = false},
    // Scope mode 1 does not read the list: the first update costs the same
    // at any length; the third (after two in mode 2) resets every entry.
    {.name = "update/command/mode1/first", .rows = RowKind::Command, .mode = 1, .timedUpdate = 1,
     .businessProcessRun = false, .silentTree = false},
    {.name = "update/command/mode1/third", .rows = RowKind::Command, .mode = 1, .timedUpdate = 3,
     .businessProcessRun = false, .silentTree = false},
    {.name = "update/command+bpt/mode2/first", .rows = RowKind::Command, .mode = 2, .timedUpdate = 1,
     .businessProcessRun = true, .silentTree = false},
    {.name = "update/command+bpt/mode2/third", .rows = RowKind::Command, .mode = 2, .timedUpdate = 3,
     .businessProcessRun = true, .silentTree = false},
    // The add-in alone: the same updates against a tree whose calls cost nothing.
    {.name = "update-silent/command/mode2/first", .rows = RowKind::Command, .mode = 2, .timedUpdate = 1,
     .businessProcessRun = false, .silentTree = true},
    {.name = "update-silent/command/mode2/third", .rows = RowKind::Command, .mode = 2, .timedUpdate = 3,
     .businessProcessRun = false, .silentTree = true},
};

// Fixed counts: a host of 10,000 rows takes far longer to build and tear
// down than a scope mode 1 update takes to run, and the library would run
// that update until its own time added up.
int64_t UpdateIterations(int64_t length) { return std::max<int64_t>(3, 2000 / length); }

const bool kRegistered = [] {
  for (const UpdateCase& c : kUpdates) {
    Register(c.name, [c](benchmark::State& state) { RunUpdate(state, c); }, UpdateIterations);
  }
  return true;
}();

}  // namespace
}  // namespace velmora_bench
