// A run event delivered from inside each call the add-in makes into the
// host, in turn: in a single-threaded apartment a call that waits pumps
// messages, and the host's next event may arrive before the answer. Every
// such point of every scenario gets one event, the events of the run-event
// table taken in turn, so that each event meets points of every kind
// without a run per event and point (thousands per scenario). The event that arrives so is refused (or, if the add-in does not
// handle it, answers as it always does) and changes nothing: the event in
// progress answers as it does without it, and the settling events reach the
// end state of the run without it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "addin/run_event_table.h"
#include "tests/faults/fault_harness.h"
#include "tests/support/hresult.h"

namespace velmora_faults {
namespace {

class ReentryTest : public testing::TestWithParam<size_t> {};

TEST_P(ReentryTest, AnEventDeliveredInsideEveryHostCallChangesNothing) {
  const FaultScenario& scenario = Scenarios()[GetParam()];
  const RunOutcome baseline = PlayBaseline(scenario);
  ASSERT_FALSE(HasFailure());
  ASSERT_GT(baseline.hostCalls, 0u);

  CampaignHandleCheck handles;
  size_t runs = 0;
  size_t count = 0;
  const RunEventRow* rows = RunEventRows(&count);
  for (size_t k = 0; k < baseline.hostCalls; ++k) {
    {
      const RunEvent event = rows[(k + GetParam()) % count].event;
      const std::string name = scenario.name + ", " + RunEventName(event) + " delivered inside call " + std::to_string(k);
      SCOPED_TRACE(name);
      RunPlan plan;
      plan.reentry = ReentryPlan{k, event};
      handles.Note(name, plan);
      const RunOutcome run = PlayScenario(scenario, plan);
      ++runs;
      ASSERT_TRUE(run.reentryResult) << "call " << k << " was not reached";
      const ScenarioStep& during = scenario.steps[*run.reentryStep];
      if (during.context == EventContext::Attach) {
        // The rack's hand-over is no run event: an event during it is not
        // refused, and finds the nodes held before.
        EXPECT_NE(kRunEventRefused, *run.reentryResult) << "delivered during " << during.event;
      } else {
        const HRESULT expected = RefusedDuringWork(event) ? kRunEventRefused : E_NOTIMPL;
        EXPECT_HR(expected, *run.reentryResult) << "delivered during " << during.event;
      }
      CheckResults(scenario, baseline, run, nullptr, S_OK);
      (void)CheckConverged(scenario, baseline, run);
      if (HasFailure()) return;  // one run's findings are enough to read
    }
  }
  EXPECT_TRUE(handles.NoneLeaked(scenario)) << "a kernel handle one of the runs took was not closed";
  RecordProperty("host_calls", static_cast<int>(baseline.hostCalls));
  RecordProperty("runs", static_cast<int>(runs));
  std::printf("[ re-entry ] %s: %zu host calls, %zu runs\n", scenario.name.c_str(), baseline.hostCalls, runs);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, ReentryTest, testing::Range<size_t>(0, Scenarios().size()));

}  // namespace
}  // namespace velmora_faults
