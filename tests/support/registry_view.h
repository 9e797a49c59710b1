// Reading back what a test wrote to the registry, and removing it again.
// Paths are below a root key; a value name of null is the key's default.
#ifndef VELMORA_TESTS_SUPPORT_REGISTRY_VIEW_H
#define VELMORA_TESTS_SUPPORT_REGISTRY_VIEW_H

#include <windows.h>
#include <objbase.h>
#include <winreg.h>

#include <atlregkey.h>
#include <wide_string.h>

namespace velmora_test {

inline bool KeyExists(HKEY root, const WCHAR* path) {
  ATL::CRegKey key;
  return RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) == ERROR_SUCCESS;
}

// The value's type, or REG_NONE when the key or the value is missing.
inline DWORD ValueType(HKEY root, const WCHAR* path, const WCHAR* name) {
  ATL::CRegKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return REG_NONE;
  DWORD type = REG_NONE;
  if (RegQueryValueExW(key, name, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) return REG_NONE;
  return type;
}

// A REG_SZ value's text; false when missing or of another type.
inline bool ReadString(HKEY root, const WCHAR* path, const WCHAR* name, WideString* text) {
  ATL::CRegKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
  WCHAR buffer[1024] = {};
  DWORD type = REG_NONE;
  DWORD bytes = sizeof buffer - sizeof(WCHAR);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) != ERROR_SUCCESS ||
      type != REG_SZ) {
    return false;
  }
  *text = buffer;
  return true;
}

// A REG_DWORD value; false when missing or of another type.
inline bool ReadDword(HKEY root, const WCHAR* path, const WCHAR* name, DWORD* value) {
  ATL::CRegKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_READ, key.Receive()) != ERROR_SUCCESS) return false;
  DWORD type = REG_NONE;
  DWORD bytes = sizeof *value;
  return RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes) == ERROR_SUCCESS &&
         type == REG_DWORD;
}

inline LSTATUS WriteValue(HKEY root, const WCHAR* path, const WCHAR* name, DWORD type, const void* data,
                          DWORD bytes) {
  ATL::CRegKey key;
  const LSTATUS status =
      RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr);
  if (status != ERROR_SUCCESS) return status;
  return RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), bytes);
}

inline LSTATUS WriteString(HKEY root, const WCHAR* path, const WCHAR* name, const WCHAR* text) {
  const WideString copy = text;
  return WriteValue(root, path, name, REG_SZ, copy.c_str(), static_cast<DWORD>((copy.size() + 1) * sizeof(WCHAR)));
}

inline LSTATUS WriteDword(HKEY root, const WCHAR* path, const WCHAR* name, DWORD value) {
  return WriteValue(root, path, name, REG_DWORD, &value, sizeof value);
}

inline void DeleteValue(HKEY root, const WCHAR* path, const WCHAR* name) {
  ATL::CRegKey key;
  if (RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS) return;
  (void)RegDeleteValueW(key, name);  // gone either way
}

// A key below HKCU\Software made for one test and deleted with all it holds
// when the object goes.
class ScratchKey {
 public:
  explicit ScratchKey(const WCHAR* name) : m_path(OLESTR("Software\\")) {
    m_path += name;
    Remove();
  }
  ~ScratchKey() { Remove(); }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;

  // The key's path below HKEY_CURRENT_USER, and of something below it.
  const WideString& Path() const { return m_path; }
  WideString PathOf(const WCHAR* relative) const { return m_path + OLESTR("\\") + relative; }

 private:
  void Remove() { (void)RegDeleteTreeW(HKEY_CURRENT_USER, m_path.c_str()); }  // may be missing already

  WideString m_path;
};

}  // namespace velmora_test

#endif  // VELMORA_TESTS_SUPPORT_REGISTRY_VIEW_H
