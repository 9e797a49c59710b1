// The fuzzer: its bytes become a scenario (a host's items, lists, option
// tree, objects, failures and a run of events; scenario.h), played on one
// add-in object. Beyond what AddressSanitizer, UBSan and the leak checker
// catch, an input fails when an event gives a result no host answer can
// excuse, or when a host object or a kernel handle outlives the scenario.
#include <cstdio>
#include <cstdlib>

#include "tests/stress/scenario_reader.h"
#include "tests/stress/stress_host.h"

namespace {

using namespace velmora_stress;

void Fail(const std::string& what) {
  std::fprintf(stderr, "velmora fuzzer: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const HRESULT hr = Initialize();
  if (FAILED(hr)) {
    std::fprintf(stderr, "velmora fuzzer: initialisation failed, 0x%08x\n", static_cast<unsigned>(hr));
    std::exit(1);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  const Scenario scenario = ReadScenario(bytes, size);

  const Census before = TakeCensus();
  {
    CStressHost host(scenario);
    const std::string fault = host.PlayAll();
    if (!fault.empty()) Fail(fault);
  }
  const Census after = TakeCensus();
  if (!(after == before)) {
    Fail("host objects " + std::to_string(before.hostObjects) + " -> " + std::to_string(after.hostObjects) +
         ", handles " + std::to_string(before.handles) + " -> " + std::to_string(after.handles));
  }
  return 0;
}
