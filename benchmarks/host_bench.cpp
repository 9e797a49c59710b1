// The substitute host alone: N writes of a value, one to each of N entries
// of the recording option tree, as an update's resets and rewrites make
// them. It tells how much of an update's growth is the host's own.
#include <benchmark/benchmark.h>

#include <vector>

#include "benchmarks/bench_support.h"
#include "host/options_node.h"
#include "host/variants.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComVariant;

namespace velmora_bench {
namespace {

void TreeWrites(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  const CComPtr<CHostOptionsNode> root = CHostOptionsNode::CreateRoot(OLESTR("TestOptions"));
  const CComPtr<CHostOptionsNode> hooks = root->AddChild(OLESTR("Hooks"));
  std::vector<CComBSTR> names;
  for (size_t i = 0; i < length; ++i) {
    const WideString name = OLESTR("tool") + Decimal(i) + OLESTR(".exe");
    names.emplace_back(name.c_str());
    (void)hooks->AddChild(name.c_str());
  }
  const CComBSTR valueName(OLESTR("bbHook"));
  CComVariant value = HostI4(-1);
  for (auto _ : state) {
    root->Log()->Clear();
    HRESULT failed = S_OK;
    {
      const TimedPart timed(state);
      for (const CComBSTR& name : names) {
        const HRESULT hr = hooks->SetNodeValue(name, valueName, value.AsInput(), 0, 0, 0, 3, 0);
        if (FAILED(hr)) failed = hr;
      }
    }
    if (FAILED(failed)) state.SkipWithError("a write failed");
  }
}

const bool kRegistered = [] {
  Register("host/tree-writes", TreeWrites);
  return true;
}();

}  // namespace
}  // namespace velmora_bench
