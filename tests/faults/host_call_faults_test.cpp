// Every call the add-in makes into the host, failed in turn: each scenario
// is played once without a fault to count its calls, then once per call
// and per way of failing it (a failure; success with nothing handed back;
// success with a VARIANT of another type).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "host/host_text.h"
#include "tests/faults/fault_harness.h"

namespace velmora_faults {
namespace {

// A failure no host object gives by itself, so that a result equal to it
// was passed up from the failed call.
const HRESULT kHostFailure = static_cast<HRESULT>(0x80041234);

const char* KindName(HostFaultKind kind) {
  switch (kind) {
    case HostFaultKind::Fail:
      return "failing";
    case HostFaultKind::Nothing:
      return "succeeding with nothing";
    case HostFaultKind::OtherType:
      return "succeeding with another type";
  }
  return "?";
}

std::vector<HostFaultKind> KindsFor(HostOperation operation) {
  std::vector<HostFaultKind> kinds = {HostFaultKind::Fail};
  if (HandsBackSomething(operation)) kinds.push_back(HostFaultKind::Nothing);
  if (HandsBackVariant(operation)) kinds.push_back(HostFaultKind::OtherType);
  return kinds;
}

class HostCallFaultTest : public testing::TestWithParam<size_t> {};

TEST_P(HostCallFaultTest, EveryHostCallFailedInTurn) {
  const FaultScenario& scenario = Scenarios()[GetParam()];
  const RunOutcome baseline = PlayBaseline(scenario);
  ASSERT_FALSE(HasFailure());
  ASSERT_GT(baseline.hostCalls, 0u);

  CampaignHandleCheck handles;
  size_t runs = 0;
  size_t converged = 0;  // runs whose end state was checked and was the fault-free one
  size_t treeExcused = 0;  // of those, runs whose option tree was not compared
  for (size_t k = 0; k < baseline.hostCalls; ++k) {
    for (HostFaultKind kind : {HostFaultKind::Fail, HostFaultKind::Nothing, HostFaultKind::OtherType}) {
      CHostCallFault fault{kind, kHostFailure};
      RunPlan plan;
      plan.host = HostFaultPlan{k, fault};
      const std::string name = scenario.name + ", call " + std::to_string(k) + " " + KindName(kind);
      SCOPED_TRACE(name);
      const RunOutcome run = PlayScenario(scenario, plan);
      handles.Note(name, plan);
      ASSERT_TRUE(run.faultedCall) << "call " << k << " was not reached";
      const std::vector<HostFaultKind> kinds = KindsFor(run.faultedCall->operation);
      if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) continue;
      ++runs;
      ASSERT_TRUE(run.faultStep);
      SCOPED_TRACE("the failed call: " + run.faultedCall->QualifiedText());
      CheckResults(scenario, baseline, run,
                   [&](const ScenarioStep& step) { return ExpectedForHostFault(step.context, *run.faultedCall, kind); },
                   kHostFailure);
      Excuses excuses;
      excuses.commitReadAnsweredFalsely = kind == HostFaultKind::OtherType && run.faultedCall->object == "TestOptions/Hooks" &&
                                          run.faultedCall->operation == HostOperation::GetNodeValue &&
                                          run.faultedCall->entry == std::string("all");
      const bool treeCompared = CheckConverged(scenario, baseline, run, excuses);
      if (HasFailure()) return;  // one run's findings are enough to read
      ++converged;
      if (!treeCompared) ++treeExcused;
    }
  }
  EXPECT_TRUE(handles.NoneLeaked(scenario)) << "a kernel handle one of the runs took was not closed";
  RecordProperty("host_calls", static_cast<int>(baseline.hostCalls));
  RecordProperty("runs", static_cast<int>(runs));
  RecordProperty("converged", static_cast<int>(converged));
  std::printf("[ campaign ] %s: %zu host calls, %zu runs, %zu converged (%zu without the tree)\n",
              scenario.name.c_str(), baseline.hostCalls, runs, converged, treeExcused);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, HostCallFaultTest, testing::Range<size_t>(0, Scenarios().size()));

}  // namespace
}  // namespace velmora_faults
