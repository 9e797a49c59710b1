// A leak check over OpenHandles() (handle_count.h): made before the code
// under test, asked after it.
//
//   HandleLeakCheck handles;             // counts now
//   ... the code under test ...
//   EXPECT_TRUE(handles.NoneLeaked());   // as many open as before
//
// Some system code opens handles of its own the first time it is used and
// keeps them: the check makes that first use before it counts (see
// OpenLazySystemHandles), as the code's caller would have made it long before.
#ifndef VELMORA_TESTS_SUPPORT_HANDLE_LEAK_CHECK_H
#define VELMORA_TESTS_SUPPORT_HANDLE_LEAK_CHECK_H

#include <gtest/gtest.h>

#include <windows.h>

namespace velmora_test {

// Makes the first use of the system parts that open a handle at their first
// use and keep it (GoogleTest's per-thread state, the debug output, the
// registry's root keys, COM's class lookup, the profile functions);
// HandleLeakCheck calls it before it counts.
void OpenLazySystemHandles();

class HandleLeakCheck {
 public:
  HandleLeakCheck();

  // Counts again: what is open now is what the check compares with.
  void Restart();
  // The count the check compares with; -1 when it could not be had.
  LONG Before() const { return m_before; }
  // How many more handles are open now than before (negative: fewer).
  LONG Leaked() const;
  // Success when as many handles are open as before; otherwise a failure
  // that says how many more (or fewer) and how they were counted.
  testing::AssertionResult NoneLeaked() const;

 private:
  LONG m_before = -1;
};

}  // namespace velmora_test

#endif  // VELMORA_TESTS_SUPPORT_HANDLE_LEAK_CHECK_H
