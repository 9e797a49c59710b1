// Critical sections and interlocked counts, as the class factory and the
// module's lock count use them from any thread.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>
#include <vector>

namespace velmora_test {
namespace {

// Checks the critical section and interlocked calls that shared counts depend on when used from
// several threads. The fixture makes a section with no spin count in SetUp and deletes it in
// TearDown. The tests check that the owner can enter again, that other threads are kept out until
// every entry is left, and that plain or interlocked counts lose no change across four threads.
class CriticalSectionTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section_, 0)); }
  void TearDown() override { DeleteCriticalSection(&section_); }

  CRITICAL_SECTION section_;
};

TEST_F(CriticalSectionTest, TheOwnerMayEnterAgain) {
  EnterCriticalSection(&section_);
  // A second entry by the owning thread must not block; if it did, the test would hang here.
  EnterCriticalSection(&section_);
  LeaveCriticalSection(&section_);
  LeaveCriticalSection(&section_);
}

TEST_F(CriticalSectionTest, KeepsOtherThreadsOutUntilLeftAsOftenAsEntered) {
  std::atomic<int> step(0);
  EnterCriticalSection(&section_);
  EnterCriticalSection(&section_);
  std::thread other([&] {
    step.store(1);
    EnterCriticalSection(&section_);
    step.store(2);
    LeaveCriticalSection(&section_);
  });
  // Step 1 is stored just before the other thread tries to enter, so by now it is waiting or about
  // to wait on the section.
  while (step.load() != 1) {
  }
  LeaveCriticalSection(&section_);
  // Still held once: the other thread must not get in.
  Sleep(50);
  EXPECT_EQ(1, step.load());
  LeaveCriticalSection(&section_);
  other.join();
  EXPECT_EQ(2, step.load());
}

TEST_F(CriticalSectionTest, SerialisesAPlainCount) {
  int count = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&section_);
        ++count;
        LeaveCriticalSection(&section_);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Four threads of 20000 increments each give 80000. Any increment done outside the section could
  // be lost and leave the count short.
  EXPECT_EQ(80000, count);
}

TEST(Interlocked, ReturnsTheNewValue) {
  LONG volatile value = 0;
  EXPECT_EQ(1, InterlockedIncrement(&value));
  EXPECT_EQ(2, InterlockedIncrement(&value));
  EXPECT_EQ(1, InterlockedDecrement(&value));
  EXPECT_EQ(0, InterlockedDecrement(&value));
  // Each call returns the new value, including below zero.
  EXPECT_EQ(-1, InterlockedDecrement(&value));
}

TEST(Interlocked, LosesNoChangeBetweenThreads) {
  LONG volatile value = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&value, t] {
      for (int i = 0; i < 50000; ++i) {
        if (t % 2 == 0) {
          InterlockedIncrement(&value);
        } else {
          InterlockedIncrement(&value);
          InterlockedDecrement(&value);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Threads 0 and 2 each add 50000, and threads 1 and 3 add and take back one at a time, so the
  // total is 100000. A lost change on any thread would leave a different value.
  EXPECT_EQ(100000, value);
}

}  // namespace
}  // namespace velmora_test
