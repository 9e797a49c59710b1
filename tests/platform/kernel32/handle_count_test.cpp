// The tests' handle count and the leak check built on it
// (tests/support/handle_count.h, handle_leak_check.h), held to each build's
// kernel: every leak check of the tests relies on them, and a count that
// stays the same whatever is open (as GetProcessHandleCount does under Wine
// 8) would let every one of them pass.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <functional>
#include <vector>

#include "tests/platform/support/target_session.h"
#include "tests/support/handle_count.h"
#include "tests/support/handle_leak_check.h"

namespace velmora_test {
namespace {

#ifdef _WIN32

// Our platform layer opens no kernel objects but processes; Windows and Wine
// count every kind alike.
TEST(HandleCount, EachKernelObjectOpenedIsOneMoreHandle) {
  const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(nullptr, event);
  const struct {
    const char* name;
    std::function<HANDLE()> open;
  } cases[] = {
      {"an event", [] { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }},
      {"a mutex", [] { return CreateMutexW(nullptr, FALSE, nullptr); }},
      {"a semaphore", [] { return CreateSemaphoreW(nullptr, 0, 1, nullptr); }},
      {"a duplicate of an open handle",
       [event] {
         HANDLE copy = nullptr;
         return DuplicateHandle(GetCurrentProcess(), event, GetCurrentProcess(), &copy, 0, FALSE,
                                DUPLICATE_SAME_ACCESS)
                    ? copy
                    : nullptr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LONG before = OpenHandles();
    ASSERT_GT(before, 0) << HandleCountSource();
    const HANDLE handle = c.open();
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(before + 1, OpenHandles()) << HandleCountSource();
    ASSERT_TRUE(CloseHandle(handle));
    EXPECT_EQ(before, OpenHandles()) << HandleCountSource();
  }
  EXPECT_TRUE(CloseHandle(event));
}

TEST(HandleCount, TenEventsAreTenHandles) {
  const LONG before = OpenHandles();
  ASSERT_GT(before, 0) << HandleCountSource();
  std::vector<HANDLE> events;
  for (int i = 0; i < 10; ++i) {
    events.push_back(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    ASSERT_NE(nullptr, events.back());
  }
  EXPECT_EQ(before + 10, OpenHandles()) << HandleCountSource();
  for (const HANDLE event : events) EXPECT_TRUE(CloseHandle(event));
  EXPECT_EQ(before, OpenHandles()) << HandleCountSource();
}

#endif

// The leak check, fed a handle kept open on purpose: the thread handle of a
// started target (the one kind of handle every build opens), while the
// process handle is closed.
class HandleLeakCheckTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_session.IsValid()); }
  void TearDown() override {
    EXPECT_TRUE(m_session.Stop());
    if (m_info.hThread) {
      EXPECT_TRUE(CloseHandle(m_info.hThread));
    }
    if (m_info.hProcess) {
      EXPECT_TRUE(CloseHandle(m_info.hProcess));
    }
  }

  bool StartTarget() {
    WideString command = OLESTR("\"") + TargetProgramPath() + OLESTR("\"");
    std::vector<WCHAR> text(command.begin(), command.end());
    text.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    return CreateProcessW(nullptr, text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_info);
  }

  TargetSession m_session;
  PROCESS_INFORMATION m_info = {};
};

TEST_F(HandleLeakCheckTest, ReportsAHandleLeftOpenUntilItIsClosed) {
  HandleLeakCheck handles;
  ASSERT_GT(handles.Before(), -1) << HandleCountSource();
  EXPECT_TRUE(handles.NoneLeaked()) << "nothing opened yet";

  ASSERT_TRUE(StartTarget()) << GetLastError();
  ASSERT_TRUE(CloseHandle(m_info.hProcess));
  m_info.hProcess = nullptr;
  EXPECT_EQ(1, handles.Leaked());
  EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(handles.NoneLeaked()), "1 handle left open");

  ASSERT_TRUE(CloseHandle(m_info.hThread));
  m_info.hThread = nullptr;
  EXPECT_EQ(0, handles.Leaked());
  EXPECT_TRUE(handles.NoneLeaked());
}

// A handle that was open when the check was made and is closed before it is
// asked is a fault too: the code closed what was not its own.
TEST_F(HandleLeakCheckTest, ReportsAHandleClosedThatWasOpenBefore) {
  ASSERT_TRUE(StartTarget()) << GetLastError();
  HandleLeakCheck handles;
  ASSERT_TRUE(CloseHandle(m_info.hThread));
  m_info.hThread = nullptr;
  EXPECT_EQ(-1, handles.Leaked());
  EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(handles.NoneLeaked()), "1 handle closed that the test did not open");
}

}  // namespace
}  // namespace velmora_test
