// CRegKey: owns one open registry key and closes it when it goes. Out-
// parameters go through Receive(), as for every owner here.
#ifndef VELMORA_ATL_ATLREGKEY_H
#define VELMORA_ATL_ATLREGKEY_H

#include <windows.h>
#include <winreg.h>

namespace ATL {

class CRegKey {
 public:
  CRegKey() = default;
  // Takes over a key the caller opened.
  explicit CRegKey(HKEY key) : m_hKey(key) {}
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;
  ~CRegKey() { Close(); }

  void Close() {
    if (m_hKey) (void)RegCloseKey(m_hKey);  // nothing to do about a failed close
    m_hKey = nullptr;
  }
  // For an out-parameter: closes what is held and returns the empty slot.
  HKEY* Receive() {
    Close();
    return &m_hKey;
  }
  operator HKEY() const { return m_hKey; }
  bool operator!() const { return m_hKey == nullptr; }

 private:
  HKEY m_hKey = nullptr;
};

}  // namespace ATL

#endif  // VELMORA_ATL_ATLREGKEY_H
