// The lists an event reads: the business-component accumulator, appended to
// once per component started during a business-process run, and the
// application list, loaded and read row by row at every update and pass.
#include <benchmark/benchmark.h>

#include <atlbase.h>
#include <atlcom.h>

#include <vector>

#include "addin/velmora_obj.h"
#include "benchmarks/bench_support.h"
#include "settings/app_list.h"

using ATL::CComObject;
using ATL::CComPtr;

namespace velmora_bench {
namespace {

// K components of M files each accumulated by a fresh add-in object during
// one business-process run; the K appends are timed together.
void Accumulate(benchmark::State& state, size_t components, size_t files) {
  const CComPtr<CHostDataObj> component = ComponentData(files);
  for (auto _ : state) {
    CComObject<CVelmoraObj>* object = nullptr;
    if (FAILED(CComObject<CVelmoraObj>::CreateInstance(&object))) {
      state.SkipWithError("no add-in object");
      return;
    }
    const CComPtr<CComObject<CVelmoraObj>> addin(object);
    CComPtr<IStartupClient3> startup;
    CComPtr<IBCStartupClnt> bc;
    if (FAILED(addin.QueryInterface(startup.Receive())) || FAILED(addin.QueryInterface(bc.Receive()))) {
      state.SkipWithError("the add-in object answers no run events");
      return;
    }
    (void)startup->StartBPTRun(nullptr);  // clears an accumulator that is empty anyway
    HRESULT hr = S_OK;
    {
      const TimedPart timed(state);
      for (size_t k = 0; k < components && SUCCEEDED(hr); ++k) hr = bc->StartBCReplay(component);
    }
    if (hr != S_OK || addin->BCApps().GetRowCount() != components * files) state.SkipWithError("files were lost");
  }
}

void AccumulateComponents(benchmark::State& state) { Accumulate(state, static_cast<size_t>(state.range(0)), 10); }

void AccumulateFiles(benchmark::State& state) { Accumulate(state, 10, static_cast<size_t>(state.range(0))); }

// The application list of N command rows, loaded and read to its end.
void LoadAppList(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  std::vector<WideString> texts;
  const CComPtr<CHostDataObj> data = CHostDataObj::Create();
  if (FAILED(HostSetAppRows(*data, ListRows(RowKind::Command, length, texts)))) {
    state.SkipWithError("the list was not stored");
    return;
  }
  for (auto _ : state) {
    size_t read = 0;
    {
      const TimedPart timed(state);
      CAppList list(data);
      for (ULONG i = 0; SUCCEEDED(list.GetLoadStatus()) && i < list.GetCount(); ++i) {
        AppListEntry entry;
        if (SUCCEEDED(list.GetEntry(i, entry))) ++read;
        benchmark::DoNotOptimize(entry);
      }
    }
    if (read != length) state.SkipWithError("rows were lost");
  }
}

const bool kRegistered = [] {
  Register("accumulate/components-of-10-files", AccumulateComponents);
  Register("accumulate/10-components-of-files", AccumulateFiles);
  Register("applist/load-and-read", LoadAppList);
  return true;
}();

}  // namespace
}  // namespace velmora_bench
