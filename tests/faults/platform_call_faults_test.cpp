// The process, shell and registry calls of the Linux platform layer, failed
// in turn as the host's calls are: each scenario once without a fault to
// count them, then once per call and per way that call can fail
// (ShellExecuteExW with every instance code the shell documents, and with
// success that starts nothing).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/faults/fault_harness.h"

#ifndef _WIN32

namespace velmora_faults {
namespace {

using platform_testing::CallFault;
using platform_testing::FaultedCall;

struct CallFaultCase {
  std::string name;
  CallFault fault;
};

CallFault Failing(DWORD error, INT_PTR code) {
  CallFault fault;
  fault.error = error;
  fault.code = code;
  return fault;
}

std::vector<CallFaultCase> CasesFor(FaultedCall call) {
  switch (call) {
    case FaultedCall::CreateProcess:
      return {{"CreateProcessW: file not found", Failing(ERROR_FILE_NOT_FOUND, 0)},
              {"CreateProcessW: access denied", Failing(ERROR_ACCESS_DENIED, 0)}};
    case FaultedCall::ShellExecuteEx: {
      std::vector<CallFaultCase> cases;
      // The documented codes, 0 (out of resources) and an undocumented one.
      for (INT_PTR code : {0, 2, 3, 5, 8, 26, 27, 28, 29, 30, 31, 32, 42}) {
        cases.push_back({"ShellExecuteExW: hInstApp " + std::to_string(static_cast<long long>(code)),
                         Failing(ERROR_FILE_NOT_FOUND, code)});
      }
      CallFault empty;
      empty.succeedEmpty = true;
      cases.push_back({"ShellExecuteExW: success without a process", empty});
      return cases;
    }
    case FaultedCall::GetExitCodeProcess:
      return {{"GetExitCodeProcess: invalid handle", Failing(ERROR_INVALID_HANDLE, 0)}};
    case FaultedCall::FindExecutable:
      return {{"FindExecutableW: file not found", Failing(ERROR_FILE_NOT_FOUND, SE_ERR_FNF)},
              {"FindExecutableW: no association", Failing(ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC)}};
    case FaultedCall::Registry:
      return {{"registry: access denied", Failing(ERROR_ACCESS_DENIED, 0)},
              {"registry: not found", Failing(ERROR_FILE_NOT_FOUND, 0)}};
  }
  return {};
}

class PlatformCallFaultTest : public testing::TestWithParam<size_t> {};

TEST_P(PlatformCallFaultTest, EveryPlatformCallFailedInTurn) {
  const FaultScenario& scenario = Scenarios()[GetParam()];
  const RunOutcome baseline = PlayBaseline(scenario);
  ASSERT_FALSE(HasFailure());

  size_t runs = 0;
  size_t converged = 0;     // runs whose end state was checked and was the fault-free one
  size_t treeExcused = 0;   // of those, runs whose option tree was not compared
  for (ULONG k = 0; k < baseline.platformCalls.size(); ++k) {
    for (const CallFaultCase& faultCase : CasesFor(baseline.platformCalls[k])) {
      RunPlan plan;
      plan.platform = PlatformFaultPlan{k, faultCase.fault};
      SCOPED_TRACE(scenario.name + ", platform call " + std::to_string(k) + ": " + faultCase.name);
      const RunOutcome run = PlayScenario(scenario, plan);
      ++runs;
      ASSERT_LT(k, run.platformCalls.size()) << "call " << k << " was not reached";
      ASSERT_TRUE(run.faultStep);
      const FaultedCall failed = run.platformCalls[k];
      CheckResults(scenario, baseline, run,
                   [&](const ScenarioStep& step) { return ExpectedForPlatformFault(step.context, failed, faultCase.fault); },
                   S_OK);
      Excuses excuses;
      excuses.exitCodeUnread = failed == FaultedCall::GetExitCodeProcess;
      const bool treeCompared = CheckConverged(scenario, baseline, run, excuses);
      if (HasFailure()) return;
      ++converged;
      if (!treeCompared) ++treeExcused;
    }
  }
  std::printf("[ campaign ] %s: %zu platform calls, %zu runs, %zu converged (%zu without the tree)\n",
              scenario.name.c_str(), baseline.platformCalls.size(), runs, converged, treeExcused);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PlatformCallFaultTest, testing::Range<size_t>(0, Scenarios().size()));

}  // namespace
}  // namespace velmora_faults

#endif  // _WIN32
