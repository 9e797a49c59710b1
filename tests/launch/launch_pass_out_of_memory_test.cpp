// A launch pass that runs out of memory halfway (Linux: the layer fails the
// BSTR allocation chosen, and the string class throws): it must lose no
// process it held or started. A process carried over from an earlier pass,
// or launched before the failure, stays in the table with its handle, so
// that the next pass starts no second copy of an application still running.
// And a pass that has launched every row it had to is done: an allocation
// that fails after that fails neither the pass nor its table.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "host/data_obj.h"
#include "host/variants.h"
#include "launch/launch_pass.h"
#include "tests/host/live_objects.h"
#include "tests/platform/support/target_session.h"
#include "tests/support/handle_leak_check.h"
#include "tests/support/hresult.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>

using ATL::CComPtr;

namespace velmora_test {
namespace {

// Two command rows marked for launching: two applications, each a target
// that runs until its session ends.
CComPtr<CHostDataObj> TwoRunningApplications() {
  CComPtr<CHostDataObj> data = CHostDataObj::Create();
  const WideString target = OLESTR("\"") + TargetProgramPath() + OLESTR("\"");
  const WideString first = target + OLESTR(" first");
  const WideString second = target + OLESTR(" second");
  EXPECT_HR(S_OK, data->SetList(OLESTR("APPS_LIST"), {HostBstr(first.c_str()), HostBstr(second.c_str())}));
  for (const WCHAR* key : {OLESTR("FILES_LIST"), OLESTR("DIRS_LIST"), OLESTR("ARGS_LIST")}) {
    EXPECT_HR(S_OK, data->SetList(key, {HostBstr(OLESTR("")), HostBstr(OLESTR(""))}));
  }
  EXPECT_HR(S_OK, data->SetList(OLESTR("LNCH_LIST"), {HostBool(true), HostBool(true)}));
  EXPECT_HR(S_OK, data->SetList(OLESTR("DESC_LIST"), {HostBool(false), HostBool(false)}));
  return data;
}

size_t ProcessesStarted(const std::vector<platform_testing::FaultedCall>& calls) {
  size_t started = 0;
  for (platform_testing::FaultedCall call : calls) started += call == platform_testing::FaultedCall::CreateProcess;
  return started;
}

class LaunchPassOutOfMemoryTest : public HostObjectsTest, public testing::WithParamInterface<bool> {};

// For every BSTR allocation n of the failing pass: a pass that fails at n,
// then a pass without a fault. Two processes started in all, both held.
TEST_P(LaunchPassOutOfMemoryTest, NoProcessIsLostAndNoneStartedTwice) {
  const bool runningBefore = GetParam();
  const CComPtr<CHostDataObj> data = TwoRunningApplications();
  for (LONG n = 0;; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n) + " of the failing pass");
    const HandleLeakCheck handles;
    ULONG allocations = 0;
    {
      TargetSession session;
      ASSERT_TRUE(session.IsValid());
      auto table = std::make_unique<LaunchedAppTable>();
      platform_testing::StartCountingCalls();
      if (runningBefore) {
        ASSERT_HR(S_OK, launch_pass::Run(data, nullptr, table));
      }

      const size_t startedBefore = ProcessesStarted(platform_testing::CountedCalls());
      platform_testing::StartCountingAllocations(n);
      HRESULT failing = E_OUTOFMEMORY;  // what the add-in makes of a throw at its interface
      try {
        failing = launch_pass::Run(data, nullptr, table);
      } catch (...) {
      }
      allocations = platform_testing::StopCountingAllocations();
      // A pass that has launched every row it had to is done: an allocation
      // that fails after that must not fail it, nor change its table.
      if (!runningBefore && ProcessesStarted(platform_testing::CountedCalls()) - startedBefore == 2) {
        EXPECT_HR(S_OK, failing) << "the pass failed after its last launch";
        EXPECT_EQ(2u, table->Size()) << "the pass's table, after its last launch";
      }

      ASSERT_HR(S_OK, launch_pass::Run(data, nullptr, table));
      const size_t started = ProcessesStarted(platform_testing::CountedCalls());
      platform_testing::StopCountingCalls();
      EXPECT_EQ(2u, started) << "an application still running was started again";
      ASSERT_EQ(2u, table->Size());
      for (const LaunchedAppTable::View& entry : table->Entries()) {
        EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(entry.process, 0))
            << "the table holds a running process for each application";
      }
      // The session's end tells the targets to go; the table's handles show
      // them gone before they are closed.
      EXPECT_TRUE(session.Stop());
      for (const LaunchedAppTable::View& entry : table->Entries()) {
        EXPECT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(entry.process, kTargetTimeoutMilliseconds));
      }
    }
    EXPECT_TRUE(handles.NoneLeaked()) << "every handle the passes opened is closed";
    if (HasFailure() || static_cast<ULONG>(n) >= allocations) break;
  }
}

INSTANTIATE_TEST_SUITE_P(Passes, LaunchPassOutOfMemoryTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "CarriedOverFromAnEarlierPass" : "LaunchedByTheFailingPass";
                         });

}  // namespace
}  // namespace velmora_test

#endif  // _WIN32
