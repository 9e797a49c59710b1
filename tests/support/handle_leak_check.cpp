// The leak check over the tests' handle count (handle_leak_check.h).
#include "tests/support/handle_leak_check.h"

#include "tests/support/handle_count.h"

namespace velmora_test {

HandleLeakCheck::HandleLeakCheck() { Restart(); }

void HandleLeakCheck::Restart() { m_before = OpenHandles(); }

LONG HandleLeakCheck::Leaked() const { return OpenHandles() - m_before; }

testing::AssertionResult HandleLeakCheck::NoneLeaked() const {
  const LONG now = OpenHandles();
  if (m_before < 0 || now < 0) {
    return testing::AssertionFailure() << "the handles could not be counted (" << HandleCountSource() << ")";
  }
  if (now == m_before) return testing::AssertionSuccess();
  const LONG difference = now - m_before;
  testing::AssertionResult failure = testing::AssertionFailure();
  if (difference > 0) {
    failure << difference << (difference == 1 ? " handle" : " handles") << " left open";
  } else {
    failure << -difference << (difference == -1 ? " handle" : " handles") << " closed that the test did not open";
  }
  return failure << " (" << m_before << " before, " << now << " now, counted by " << HandleCountSource() << ")";
}

}  // namespace velmora_test
