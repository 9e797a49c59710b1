// CComCriticalSection: a critical section whose set-up can fail and says so
// (Init), rather than failing inside a constructor; CComCritSecLock holds
// one for a scope.
#ifndef VELMORA_ATL_ATLCRITICALSECTION_H
#define VELMORA_ATL_ATLCRITICALSECTION_H

#include <windows.h>

namespace ATL {

class CComCriticalSection {
 public:
  CComCriticalSection() = default;
  CComCriticalSection(const CComCriticalSection&) = delete;
  CComCriticalSection& operator=(const CComCriticalSection&) = delete;
  ~CComCriticalSection() { Term(); }

  // E_OUTOFMEMORY when the system cannot set it up. Again after success: S_OK.
  HRESULT Init() {
    if (m_initialized) return S_OK;
    if (!::InitializeCriticalSectionAndSpinCount(&m_sec, 0)) return E_OUTOFMEMORY;
    m_initialized = true;
    return S_OK;
  }
  void Term() {
    if (!m_initialized) return;
    ::DeleteCriticalSection(&m_sec);
    m_initialized = false;
  }
  bool IsInitialized() const { return m_initialized; }

  void Lock() { ::EnterCriticalSection(&m_sec); }
  void Unlock() { ::LeaveCriticalSection(&m_sec); }

 private:
  CRITICAL_SECTION m_sec{};
  bool m_initialized = false;
};

// Holds an initialised critical section from construction to the end of the scope.
class CComCritSecLock {
 public:
  explicit CComCritSecLock(CComCriticalSection& section) : m_section(section) { m_section.Lock(); }
  CComCritSecLock(const CComCritSecLock&) = delete;
  CComCritSecLock& operator=(const CComCritSecLock&) = delete;
  ~CComCritSecLock() { m_section.Unlock(); }

 private:
  CComCriticalSection& m_section;
};

}  // namespace ATL

#endif  // VELMORA_ATL_ATLCRITICALSECTION_H
