// Every allocation a scenario's events make, failed in turn (Linux, under the
// sanitizers): the platform's BSTR and SAFEARRAY allocations (every VARIANT
// copy that makes a string or an array included), and this program's
// operator new. The event that meets the failure ends in a failure
// (E_OUTOFMEMORY, or the failure its work gives when a read it needed came
// back empty) or, where the failed allocation was only on a fallback's way,
// with its usual result; nothing may be thrown out of it or left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "tests/faults/allocation_hooks.h"
#include "tests/faults/fault_harness.h"

#ifndef _WIN32

namespace velmora_faults {
namespace {

enum class Allocator { Platform, Cpp };

struct AllocationCampaign {
  size_t runs = 0;
  size_t converged = 0;    // runs whose end state was checked and was the fault-free one
  size_t treeExcused = 0;  // of those, runs whose option tree was not compared
  std::map<HRESULT, size_t> results;  // of the step that met the failure
};

AllocationCampaign FailEveryAllocation(const FaultScenario& scenario, Allocator allocator) {
  AllocationCampaign campaign;
  const RunOutcome baseline = PlayBaseline(scenario);
  if (testing::Test::HasFailure()) return campaign;
  const ULONG count = allocator == Allocator::Platform ? baseline.platformAllocations : baseline.cppAllocations;
  // A campaign that fails nothing passes whatever the add-in does.
  if (count == 0) {
    ADD_FAILURE() << "the fault-free run made no allocation to fail";
    return campaign;
  }
  for (ULONG n = 0; n < count; ++n) {
    RunPlan plan;
    if (allocator == Allocator::Platform) {
      plan.platformAllocation = n;
    } else {
      plan.cppAllocation = n;
    }
    SCOPED_TRACE(scenario.name + ", allocation " + std::to_string(n));
    const RunOutcome run = PlayScenario(scenario, plan);
    ++campaign.runs;
    if (!run.faultStep) {
      ADD_FAILURE() << "allocation " << n << " was not reached";
      return campaign;
    }
    const HRESULT hr = run.results[*run.faultStep];
    ++campaign.results[hr];
    CheckResults(scenario, baseline, run,
                 [&](const ScenarioStep&) {
                   return SUCCEEDED(hr) ? Expectation{Outcome::Unchanged, S_OK, "a success is the usual one"}
                                        : Expectation{Outcome::AnyFailure, S_OK, "out of memory"};
                 },
                 S_OK);
    const bool treeCompared = CheckConverged(scenario, baseline, run);
    if (testing::Test::HasFailure()) return campaign;
    ++campaign.converged;
    if (!treeCompared) ++campaign.treeExcused;
  }
  return campaign;
}

void Report(const FaultScenario& scenario, const char* allocator, const AllocationCampaign& campaign) {
  std::string results;
  for (const auto& entry : campaign.results) {
    results += " " + HresultText(entry.first) + " x" + std::to_string(entry.second);
  }
  std::printf("[ campaign ] %s: %zu %s allocations failed in turn, %zu converged (%zu without the tree);%s\n",
              scenario.name.c_str(), campaign.runs, allocator, campaign.converged, campaign.treeExcused,
              results.c_str());
}

class AllocationFaultTest : public testing::TestWithParam<size_t> {};

TEST_P(AllocationFaultTest, EveryPlatformAllocationFailedInTurn) {
  const FaultScenario& scenario = Scenarios()[GetParam()];
  Report(scenario, "BSTR/SAFEARRAY", FailEveryAllocation(scenario, Allocator::Platform));
}

TEST_P(AllocationFaultTest, EveryOperatorNewFailedInTurn) {
  const FaultScenario& scenario = Scenarios()[GetParam()];
  if (!scenario.everyCppAllocation) {
    std::printf("[ campaign ] %s: not in the operator new campaign\n", scenario.name.c_str());
    return;
  }
  if (!CppAllocationsCounted()) GTEST_SKIP() << "operator new is not this program's (Valgrind)";
  Report(scenario, "operator new", FailEveryAllocation(scenario, Allocator::Cpp));
}

INSTANTIATE_TEST_SUITE_P(Scenarios, AllocationFaultTest, testing::Range<size_t>(0, Scenarios().size()));

}  // namespace
}  // namespace velmora_faults

#endif  // _WIN32
