// CreateProcessW, GetExitCodeProcess, WaitForSingleObject, TerminateProcess
// and CloseHandle on processes, against the target program: on Linux the
// layer starts the native build of it, under Wine Wine starts the .exe.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <vector>

#include "tests/support/known_deviation.h"
#include "tests/platform/support/target_session.h"
#include "tests/platform/support/text_files.h"
#include "tests/support/handle_count.h"

#ifndef _WIN32
#include <errno.h>
#include <signal.h>

#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_test {
namespace {

// Starts the target program through CreateProcessW and checks what it reports back through the
// TargetSession: its arguments, working folder and process id. It also checks the exit code, the
// wait and terminate calls, the handle count, and the errors when nothing can start. ProcessTest
// keeps the PROCESS_INFORMATION of the last start: Start fills it, and Close releases both handles
// and zeroes it. TearDown stops the session before closing, so a test may end with the target
// still running or its handles still open. Command lines are written with the {prog} and {dir}
// marks and go through Expand before Start. The Linux-only tests check when the layer reaps the
// child and that a refused creation starts nothing.
const WCHAR kProgramMark[] = OLESTR("{prog}");
const WCHAR kFolderMark[] = OLESTR("{dir}");

class ProcessTest : public testing::Test {
 protected:
  // Every test needs a working session and the built target program, so both are asserted before
  // any test body runs.
  void SetUp() override {
    ASSERT_TRUE(m_session.IsValid());
    ASSERT_TRUE(FileExists(TargetProgramPath())) << "the target program is built beside the tests";
  }

  void TearDown() override {
    // The session is stopped first, then the handles are closed. A test that already called Close
    // has zeroed m_info, so Close here does nothing for it.
    EXPECT_TRUE(m_session.Stop());
    Close();
  }

  // The text with {prog} the target's path and {dir} the session's folder.
  WideString Expand(const WCHAR* text) const {
    WideString result = text;
    // Every {prog} mark is replaced before any {dir} mark, because the continue restarts the
    // search. For example, "\"{prog}\" x" becomes the quoted target path followed by " x".
    for (;;) {
      size_t at = result.find(kProgramMark);
      if (at != WideString::npos) {
        result.replace(at, wcslen(kProgramMark), TargetProgramPath());
        continue;
      }
      at = result.find(kFolderMark);
      if (at == WideString::npos) break;
      result.replace(at, wcslen(kFolderMark), m_session.Folder().Path());
    }
    return result;
  }

  // CreateProcessW as the add-in calls it; the command line is writable, as
  // the function requires.
  BOOL Start(const WideString& commandLine, const WCHAR* folder) {
    // The vector adds the terminator. CreateProcessW may write into its command line, so a const
    // string's buffer cannot be passed.
    std::vector<WCHAR> text(commandLine.begin(), commandLine.end());
    text.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    // m_info is zeroed before each call, so after a failed start both handles read null, which the
    // failure tests check.
    m_info = PROCESS_INFORMATION();
    return CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, folder, &startup, &m_info);
  }

  void Close() {
    if (m_info.hThread) {
      EXPECT_TRUE(CloseHandle(m_info.hThread));
    }
    if (m_info.hProcess) {
      EXPECT_TRUE(CloseHandle(m_info.hProcess));
    }
    // Zeroing keeps a second Close, such as the one in TearDown, from closing the same handles
    // again.
    m_info = PROCESS_INFORMATION();
  }

  TargetSession m_session;
  PROCESS_INFORMATION m_info = {};
};

struct CommandCase {
  const WCHAR* commandLine;
  std::vector<const WCHAR*> arguments;  // after the program's own
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  // Non-ASCII units print as '?', so the test's name stays readable text.
  for (const WCHAR* p = c.commandLine; *p; ++p) *os << static_cast<char>(*p < 0x80 ? *p : '?');
}

class ProcessCommandLineTest : public ProcessTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(ProcessCommandLineTest, StartsTheProgramWithTheArgumentsItsRuntimeSplits) {
  ASSERT_TRUE(Start(Expand(GetParam().commandLine), nullptr)) << GetLastError();
  EXPECT_NE(nullptr, m_info.hProcess);
  EXPECT_NE(nullptr, m_info.hThread);
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  EXPECT_EQ(m_info.dwProcessId, start.processId);
  ASSERT_FALSE(start.arguments.empty());
  // arguments[0] is the program's own name, so only the arguments after it are compared with the
  // case.
  const std::vector<WideString> rest(start.arguments.begin() + 1, start.arguments.end());
  std::vector<WideString> expected;
  for (const WCHAR* argument : GetParam().arguments) expected.push_back(argument);
  EXPECT_EQ(expected, rest);
}

// After the C string escapes, the fifth line is "{prog}" a\"b c\\"d e" f\\g. A backslash before a
// quote escapes the quote, giving a"b. Two backslashes before a quote give one backslash and open
// a quoted part, giving c\d e. Backslashes not followed by a quote stay as they are, giving f\\g.
INSTANTIATE_TEST_SUITE_P(
    Table, ProcessCommandLineTest,
    testing::Values(CommandCase{OLESTR("\"{prog}\""), {}},
                    CommandCase{OLESTR("\"{prog}\" one two"), {OLESTR("one"), OLESTR("two")}},
                    CommandCase{OLESTR("{prog} one"), {OLESTR("one")}},
                    CommandCase{OLESTR("\"{prog}\"   \"a b\"\t c"), {OLESTR("a b"), OLESTR("c")}},
                    // The C runtime's backslash and quote rules.
                    CommandCase{OLESTR("\"{prog}\" a\\\"b c\\\\\"d e\" f\\\\g"),
                                {OLESTR("a\"b"), OLESTR("c\\d e"), OLESTR("f\\\\g")}},
                    CommandCase{OLESTR("\"{prog}\" \"\" x"), {OLESTR(""), OLESTR("x")}}));

TEST_F(ProcessTest, NameWithoutExtensionGetsExe) {
  WideString path = TargetProgramPath();
  // Drops the last four characters, the extension the test name expects, so CreateProcessW must
  // add .exe itself. The child still reports the name as it was given.
  path.resize(path.size() - 4);
  ASSERT_TRUE(Start(OLESTR("\"") + path + OLESTR("\" x"), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  EXPECT_EQ(path, start.arguments[0]);
}

TEST_F(ProcessTest, BareNameIsFoundInTheCallersOwnFolder) {
  // No folder and no extension are given: the start only succeeds if the search finds
  // velmora_target_program in the caller's own folder.
  ASSERT_TRUE(Start(OLESTR("velmora_target_program x"), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  EXPECT_EQ(WideString(OLESTR("velmora_target_program")), start.arguments[0]);
}

// Unquoted, each blank ends a candidate name, shortest first: "{dir}\With"
// is tried (as With.exe) before "{dir}\With Space\...". The program still
// splits its command line at the first blank.
TEST_F(ProcessTest, UnquotedPathWithBlanksIsFoundByTheDocumentedSearch) {
  // Only the folder "With Space" holds a copy of the target, so the shorter candidate
  // {dir}\With.exe does not exist and the search moves on to the full path.
  ASSERT_FALSE(m_session.Folder().MakeFolder(OLESTR("With Space")).empty());
  ASSERT_TRUE(CopyProgram(TargetProgramPath(), Expand(OLESTR("{dir}\\With Space\\target.exe"))));
  ASSERT_TRUE(Start(Expand(OLESTR("{dir}\\With Space\\target.exe last")), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  // Windows passes the command line on as it was given.
  const std::vector<WideString> documented = {Expand(OLESTR("{dir}\\With")), OLESTR("Space\\target.exe"),
                                              OLESTR("last")};
  const std::vector<WideString> wine = {Expand(OLESTR("{dir}\\With Space\\target.exe")), OLESTR("last")};
  // AsDocumented accepts the documented split or the Wine form. The reason string is reported when
  // the Wine form is what came back.
  EXPECT_TRUE(AsDocumented(start.arguments, documented, wine,
                           "Wine 8 puts the program it found, quoted, in the child's command line"));
}

TEST_F(ProcessTest, ShorterCandidateWinsWhenItExists) {
  ASSERT_FALSE(m_session.Folder().MakeFolder(OLESTR("With Space")).empty());
  // Here {dir}\With.exe exists and the full path names a file that was never made. The start
  // succeeds only because the shorter candidate is taken.
  ASSERT_TRUE(CopyProgram(TargetProgramPath(), Expand(OLESTR("{dir}\\With.exe"))));
  ASSERT_TRUE(Start(Expand(OLESTR("{dir}\\With Space\\missing.exe")), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  EXPECT_EQ(Expand(OLESTR("{dir}\\With")), start.arguments[0]);
}

TEST_F(ProcessTest, WorkingFolderIsTheOneGiven) {
  const WideString folder = m_session.Folder().MakeFolder(OLESTR("Work Folder"));
  ASSERT_FALSE(folder.empty());
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), folder.c_str())) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  EXPECT_EQ(0, _wcsicmp(folder.c_str(), start.folder.c_str())) << ToUtf8(start.folder);
}

TEST_F(ProcessTest, WithoutWorkingFolderTheChildSharesTheCallers) {
  // The caller's own folder is read before the start and compared case-insensitively with the one
  // the child reports.
  WCHAR own[MAX_PATH] = {};
  ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, own), 0u);
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  EXPECT_EQ(0, _wcsicmp(own, start.folder.c_str())) << ToUtf8(start.folder);
}

struct FailureCase {
  const WCHAR* commandLine;
  const WCHAR* folder;  // null: none
  DWORD error;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  for (const WCHAR* p = c.commandLine; *p; ++p) *os << static_cast<char>(*p < 0x80 ? *p : '?');
}

class ProcessFailureTest : public ProcessTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ProcessFailureTest, FailsWithTheDocumentedErrorAndStartsNothing) {
  // The expanded folder is kept in a local, so the pointer passed to Start stays valid for the
  // whole call. A null folder in the case passes null.
  const WideString folder = GetParam().folder ? Expand(GetParam().folder) : WideString();
  SetLastError(0);
  EXPECT_FALSE(Start(Expand(GetParam().commandLine), GetParam().folder ? folder.c_str() : nullptr));
  EXPECT_EQ(GetParam().error, GetLastError());
  EXPECT_EQ(nullptr, m_info.hProcess);
  EXPECT_EQ(nullptr, m_info.hThread);
  // Besides failing, the call must not have started a target that reports to the session later.
  EXPECT_TRUE(m_session.NoStartWithin(200));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessFailureTest,
    testing::Values(FailureCase{OLESTR("\"{dir}\\missing.exe\" x"), nullptr, ERROR_FILE_NOT_FOUND},
                    FailureCase{OLESTR("{dir}\\missing.exe"), nullptr, ERROR_FILE_NOT_FOUND},
                    FailureCase{OLESTR("velmora_no_such_program_here x"), nullptr, ERROR_FILE_NOT_FOUND},
                    FailureCase{OLESTR("\"{prog}\""), OLESTR("{dir}\\no such folder"), ERROR_DIRECTORY}));

TEST_F(ProcessTest, ExitCodeIsStillActiveWhileRunningThenTheProgramsOwn) {
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(m_info.hProcess, &code));
  EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);
  // The 50 ms wait must time out, because the process is still running.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), WaitForSingleObject(m_info.hProcess, 50));

  // After the session's Stop(7), the test expects the process to end with exit code 7 within the
  // target timeout.
  ASSERT_TRUE(m_session.Stop(7));
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(m_info.hProcess, kTargetTimeoutMilliseconds));
  ASSERT_TRUE(GetExitCodeProcess(m_info.hProcess, &code));
  EXPECT_EQ(7u, code);
  // Asked again, the same answer: the code is kept once the process is gone.
  ASSERT_TRUE(GetExitCodeProcess(m_info.hProcess, &code));
  EXPECT_EQ(7u, code);
}

TEST_F(ProcessTest, ClosingTheHandlesLeavesTheProcessRunning) {
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  // Both handles are closed while the target is still running. The session must still reach it
  // afterwards, because closing a handle does not end the process.
  Close();
  EXPECT_TRUE(m_session.IsResponding());
  EXPECT_TRUE(m_session.Stop());
}

TEST_F(ProcessTest, TerminateProcessEndsItWithTheGivenCode) {
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  // The process is ended from outside with code 42. The wait confirms it is gone before the code
  // is read.
  ASSERT_TRUE(TerminateProcess(m_info.hProcess, 42));
  ASSERT_EQ(static_cast<DWORD>(WAIT_OBJECT_0), WaitForSingleObject(m_info.hProcess, kTargetTimeoutMilliseconds));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(m_info.hProcess, &code));
  EXPECT_EQ(42u, code);
}

// The handle count every leak check of the tests relies on
// (tests/support/handle_count.h), on each build's kernel: a start gives the
// caller two handles, the process's and its first thread's, and each close
// takes one back.
TEST_F(ProcessTest, StartOpensTwoHandlesAndEachCloseTakesOneBack) {
  const LONG before = OpenHandles();
  // The count may be zero but not negative; a negative count means no count is available, and
  // HandleCountSource tells which source was used.
  ASSERT_GT(before, -1) << HandleCountSource();
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), nullptr)) << GetLastError();
  EXPECT_EQ(before + 2, OpenHandles()) << HandleCountSource();
  ASSERT_TRUE(CloseHandle(m_info.hThread));
  m_info.hThread = nullptr;
  EXPECT_EQ(before + 1, OpenHandles()) << HandleCountSource();
  ASSERT_TRUE(CloseHandle(m_info.hProcess));
  m_info.hProcess = nullptr;
  EXPECT_EQ(before, OpenHandles()) << HandleCountSource();
}

TEST(ProcessHandles, UnknownHandlesAreRefused) {
  // This value was never returned by any call here. Each of the three calls must refuse it with
  // ERROR_INVALID_HANDLE rather than act on it.
  const HANDLE bogus = reinterpret_cast<HANDLE>(static_cast<ULONG_PTR>(0x7ff0));
  DWORD code = 0;
  SetLastError(0);
  EXPECT_FALSE(GetExitCodeProcess(bogus, &code));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(bogus));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  SetLastError(0);
  EXPECT_EQ(static_cast<DWORD>(WAIT_FAILED), WaitForSingleObject(bogus, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

#ifndef _WIN32

// Whether the layer has reaped the child: no process, not even a zombie.
bool Reaped(DWORD processId) {
  // Polls for up to about two seconds (200 tries of 10 ms). kill with signal 0 still succeeds on a
  // zombie, so only ESRCH counts as reaped.
  for (int i = 0; i < 200; ++i) {
    if (kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH) return true;
    Sleep(10);
  }
  return false;
}

// Linux only: what becomes of the child process once Windows would have
// forgotten it.

// The control the fuzzer relies on: a program it can name must not start.
TEST_F(ProcessTest, RefusedCreationStartsNothingAndFailsWithTheChosenError) {
  const LONG before = OpenHandles();
  // Each refusal must fail the start with exactly the chosen error and leave m_info without a
  // process handle.
  for (const DWORD error : {static_cast<DWORD>(ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_FILE_NOT_FOUND)}) {
    platform_testing::RefuseProcessCreation(error);
    SetLastError(0);
    EXPECT_FALSE(Start(Expand(OLESTR("\"{prog}\"")), nullptr));
    EXPECT_EQ(error, GetLastError());
    EXPECT_EQ(nullptr, m_info.hProcess);
  }
  // Passing 0 lifts the refusal. The handle count taken before the loop shows that the refused
  // starts opened nothing.
  platform_testing::RefuseProcessCreation(0);
  EXPECT_TRUE(m_session.NoStartWithin(200));
  EXPECT_EQ(before, OpenHandles());
  // Lifted, the same command line starts the program again.
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), nullptr)) << GetLastError();
  TargetStart start;
  EXPECT_TRUE(m_session.AwaitStart(&start));
}

TEST_F(ProcessTest, ExitedChildIsReapedWhenItsExitCodeIsAsked) {
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  ASSERT_TRUE(m_session.Stop(3));
  DWORD code = STILL_ACTIVE;
  // Polls for up to about five seconds (500 tries of 10 ms) until the exit code is no longer
  // STILL_ACTIVE. The call that returns the code is the one expected to reap the child.
  for (int i = 0; i < 500 && code == static_cast<DWORD>(STILL_ACTIVE); ++i) {
    ASSERT_TRUE(GetExitCodeProcess(m_info.hProcess, &code));
    Sleep(10);
  }
  EXPECT_EQ(3u, code);
  EXPECT_TRUE(Reaped(start.processId));
}

TEST_F(ProcessTest, ChildWhoseHandlesClosedIsReapedWhenItExits) {
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  // With both handles closed before the exit, nothing keeps the child, so it must be reaped as
  // soon as it ends.
  Close();
  ASSERT_TRUE(m_session.Stop());
  EXPECT_TRUE(Reaped(start.processId));
}

TEST_F(ProcessTest, ChildThatExitedBeforeItsHandlesClosedIsReapedAtTheClose) {
  ASSERT_TRUE(Start(Expand(OLESTR("\"{prog}\"")), nullptr)) << GetLastError();
  TargetStart start;
  ASSERT_TRUE(m_session.AwaitStart(&start));
  ASSERT_TRUE(m_session.Stop());
  // Still a zombie: the open handle keeps it, as it keeps a Windows process object.
  EXPECT_EQ(0, kill(static_cast<pid_t>(start.processId), 0));
  Close();
  // Closing the last handle reaps the child at once, so kill reports no such process right after
  // Close.
  EXPECT_EQ(-1, kill(static_cast<pid_t>(start.processId), 0));
}

#endif

}  // namespace
}  // namespace velmora_test
