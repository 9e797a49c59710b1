#include "module/registration_counts.h"

#include <objbase.h>

#include <wchar.h>

namespace {

const WCHAR kRefCount[] = OLESTR("RefCount");

// "CLSID\{...}\" is 45 characters; the whole name must fit in this many.
constexpr size_t kKeyNameChars = 256;

}  // namespace

HRESULT GetModuleFileNameOnly(HINSTANCE hInstance, WCHAR* pszName) {
  pszName[0] = 0;
  // One unit more than the loader may fill, so that a cut path still ends.
  WCHAR path[kModuleNameChars + 1] = {};
  const DWORD length = GetModuleFileNameW(hInstance, path, kModuleNameChars);
  if (length == 0) {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
  }
  // A path that fills the buffer was cut: what follows its last backslash
  // would be a fragment of a folder's name, not the file's.
  if (length >= kModuleNameChars) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  const WCHAR* result = path;
  const WCHAR* last = wcsrchr(path, '\\');
  if (last && last != path) result = last + 1;
  const size_t chars = wcslen(result);
  for (size_t i = 0; i < chars; ++i) pszName[i] = result[i];
  pszName[chars] = 0;
  return S_OK;
}

HKEY OpenClsidSubKey(REFCLSID clsid, const WCHAR* pszSubKey) {
  if (!pszSubKey) return nullptr;
  WCHAR clsidText[40] = {};
  if (StringFromGUID2(clsid, clsidText, 40) == 0) return nullptr;
  const WCHAR prefix[] = OLESTR("CLSID\\");
  const size_t length = wcslen(prefix) + wcslen(clsidText) + 1 + wcslen(pszSubKey);
  if (length >= kKeyNameChars) return nullptr;
  WCHAR name[kKeyNameChars] = {};
  wcscpy(name, prefix);
  wcscat(name, clsidText);
  wcscat(name, OLESTR("\\"));
  wcscat(name, pszSubKey);
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

DWORD AdjustRefCount(HKEY hKey, BOOL bIncrement) {
  DWORD count = 0;
  DWORD type = REG_NONE;
  DWORD bytes = sizeof count;
  if (RegQueryValueExW(hKey, kRefCount, nullptr, &type, reinterpret_cast<BYTE*>(&count), &bytes) != ERROR_SUCCESS ||
      type != REG_DWORD || bytes != sizeof count) {
    count = 0;
  }
  if (bIncrement) {
    // A count at its limit stays there rather than wrapping to 0, which
    // would let the next unregistration remove entries still counted.
    if (count != 0xFFFFFFFF) ++count;
  } else if (count == 0) {
    return 0;
  } else {
    --count;
  }
  if (count == 0) {
    // Not reported: the entries go with the next step all the same.
    (void)RegDeleteValueW(hKey, kRefCount);
    return 0;
  }
  // Not reported: a count that could not be written reads as 0 next time.
  (void)RegSetValueExW(hKey, kRefCount, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  return count;
}
