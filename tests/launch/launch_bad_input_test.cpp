// Launch requests the host's list can make out of odd text: each gets a
// clear HRESULT and no handle, and nothing is left open.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <atlbase.h>

#include "launch/launch_application.h"
#include "tests/platform/support/target_session.h"
#include "tests/platform/support/text_files.h"
#include "tests/support/current_folder.h"
#include "tests/support/handle_leak_check.h"
#include "tests/support/hresult.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

using ATL::CHandle;

namespace velmora_test {
namespace {

TEST(LaunchBadInput, OddCommandLinesFailCleanly) {
  const WideString longPath = OLESTR("C:\\") + WideString(32800, OLESTR('a')) + OLESTR(".exe");
  const struct {
    const char* name;
    WideString command;
  } cases[] = {
      {"an unbalanced quote", OLESTR("\"C:\\velmora no such\\program.exe arg")},
      {"only blanks", OLESTR("   ")},
      {"an empty command", OLESTR("")},
      {"a path beyond 32,767 characters", longPath},
  };
  HandleLeakCheck handles;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAppDetails app(c.command.c_str(), OLESTR(""));
    CHandle process;
    EXPECT_HR(E_FAIL, launch_application::LaunchDirect(app, process));
    EXPECT_FALSE(process.IsValid());
  }
  EXPECT_TRUE(handles.NoneLeaked());
}

TEST(LaunchBadInput, OddFilesMapTheShellsAnswer) {
  TargetSession session;
  ASSERT_TRUE(session.IsValid());
  const struct {
    const char* name;
    WideString path;
  } cases[] = {
      {"a file that does not exist", session.Folder().PathOf(OLESTR("missing.vlmnone"))},
  };
  HandleLeakCheck handles;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CAppDetails app(nullptr, OLESTR("x"), nullptr, nullptr, true, false);
    app.m_strPath = c.path;
    CHandle process;
    EXPECT_HR(E_INVALIDARG, launch_application::Launch(app, process));
    EXPECT_FALSE(process.IsValid());
  }
  EXPECT_TRUE(handles.NoneLeaked());
}

// A working folder that does not exist, or is a file, is not used: the
// program starts in the folder of its command line, not in the caller's.
TEST(LaunchBadInput, WorkingFolderThatIsNoFolder) {
  TargetSession session;
  ASSERT_TRUE(session.IsValid());
  const WideString file = session.Folder().PathOf(OLESTR("not-a-folder.txt"));
  ASSERT_TRUE(WriteTextFile(file, "not a folder"));
  const CurrentFolderChange elsewhere(session.Folder().Path());
  ASSERT_TRUE(elsewhere.Changed());
  HandleLeakCheck handles;
  for (const WideString& folder : {session.Folder().PathOf(OLESTR("missing")), file}) {
    TargetSession run;
    ASSERT_TRUE(run.IsValid());
    CAppDetails app(TargetProgramPath().c_str(), folder.c_str());
    CHandle process;
    ASSERT_HR(S_OK, launch_application::LaunchDirect(app, process));
    TargetStart start;
    ASSERT_TRUE(run.AwaitStart(&start));
    EXPECT_EQ(TargetProgramFolder(), start.folder);
    EXPECT_TRUE(run.Stop());
  }
  EXPECT_TRUE(handles.NoneLeaked()) << "a started program leaves only its process handle, closed with it";
}

#ifndef _WIN32
// FALSE from ShellExecuteExW is a launch that failed, whatever instance code
// comes with it; the codes the shell documents keep their own results. The
// fault campaigns take their expectations from ShellFailure: this table is
// the one statement of the mapping that checks it, every documented code.
TEST(LaunchBadInput, EveryShellFailureIsAFailure) {
  const struct {
    INT_PTR code;
    HRESULT expected;
  } cases[] = {
      {SE_ERR_FNF, E_INVALIDARG},
      {SE_ERR_PNF, E_INVALIDARG},
      {SE_ERR_SHARE, E_INVALIDARG},
      {SE_ERR_ASSOCINCOMPLETE, E_INVALIDARG},
      {SE_ERR_NOASSOC, E_INVALIDARG},
      {SE_ERR_DLLNOTFOUND, E_INVALIDARG},
      {SE_ERR_ACCESSDENIED, E_ACCESSDENIED},
      {SE_ERR_OOM, E_FAIL},
      {SE_ERR_DDETIMEOUT, E_FAIL},
      {SE_ERR_DDEFAIL, E_FAIL},
      {SE_ERR_DDEBUSY, E_FAIL},
      {0, E_FAIL},
      {1, E_FAIL},
      {33, E_FAIL},
      {42, E_FAIL},
  };
  HandleLeakCheck handles;
  for (const auto& c : cases) {
    SCOPED_TRACE("hInstApp " + std::to_string(static_cast<long long>(c.code)));
    CAppDetails app(nullptr, OLESTR("x"), nullptr, nullptr, true, false);
    app.m_strPath = OLESTR("C:\\Tools\\tool.exe");
    platform_testing::CallFault fault;
    fault.error = ERROR_FILE_NOT_FOUND;
    fault.code = c.code;
    platform_testing::StartCountingCalls();
    platform_testing::PlanCallFault(0, fault);
    CHandle process;
    const HRESULT hr = launch_application::Launch(app, process);
    const std::vector<platform_testing::FaultedCall> calls = platform_testing::CountedCalls();
    platform_testing::StopCountingCalls();
    ASSERT_FALSE(calls.empty());
    ASSERT_EQ(platform_testing::FaultedCall::ShellExecuteEx, calls[0]);
    EXPECT_HR(c.expected, hr);
    EXPECT_FALSE(process.IsValid());
  }
  EXPECT_TRUE(handles.NoneLeaked());
}
#endif

}  // namespace
}  // namespace velmora_test
