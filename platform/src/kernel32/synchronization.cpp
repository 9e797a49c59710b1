// Critical sections and interlocked counts. A critical section is a
// recursive mutex kept on the heap: the caller's structure only points to
// it, so the structure may be copied around before initialisation as the
// SDK's may not, and nothing depends on its size.
#include <windows.h>

#include <mutex>
#include <new>

namespace {

std::recursive_mutex* LockOf(LPCRITICAL_SECTION section) {
  return static_cast<std::recursive_mutex*>(section->LockImplementation);
}

}  // namespace

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD) {
  if (!lpCriticalSection) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  lpCriticalSection->LockImplementation = new (std::nothrow) std::recursive_mutex();
  if (!lpCriticalSection->LockImplementation) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  return TRUE;
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { LockOf(lpCriticalSection)->lock(); }

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) { LockOf(lpCriticalSection)->unlock(); }

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  delete LockOf(lpCriticalSection);
  lpCriticalSection->LockImplementation = nullptr;
}

LONG WINAPI InterlockedIncrement(LONG volatile* Addend) { return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST); }

LONG WINAPI InterlockedDecrement(LONG volatile* Addend) { return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST); }
