// The leak check over the tests' handle count (handle_leak_check.h).
#include "tests/support/handle_leak_check.h"

#include <objbase.h>

#include "tests/support/handle_count.h"

namespace velmora_test {

void OpenLazySystemHandles() {
  // Our platform layer opens no handle but for processes and threads.
#ifdef _WIN32
  // GoogleTest keeps its trace stack and result reporter per thread; on
  // Windows the first use on a thread opens that thread, for a watcher
  // that frees them when it ends (the handle stays while the thread runs).
  { SCOPED_TRACE("the leak check's first use of this thread's trace stack"); }
  // OutputDebugStringW opens the object directory and the mutex that
  // serialises debug output the first time, and keeps them.
  OutputDebugStringW(OLESTR("velmora tests: counting handles\n"));
  // The registry functions open a root key the first time it is used and
  // keep that handle for the process's life.
  for (const HKEY root : {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, OLESTR("Software"), 0, KEY_READ, &key) == ERROR_SUCCESS) (void)RegCloseKey(key);
  }
  // COM keeps a key of its own on the classes root, opened at its first
  // look into the registry (a ProgID that is not there is looked up too).
  CLSID unused = {};
  (void)CLSIDFromProgID(OLESTR("Velmora.Tests.NoSuchProgId"), &unused);  // only the lookup matters
  // The profile functions (which FindExecutableW calls) open the key that
  // maps the old .ini files into the registry the first time, and keep it.
  (void)GetProfileIntW(OLESTR("windows"), OLESTR("velmora-tests"), 0);  // only the first use matters
#endif
}

HandleLeakCheck::HandleLeakCheck() { Restart(); }

void HandleLeakCheck::Restart() {
  OpenLazySystemHandles();
  m_before = OpenHandles();
}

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
