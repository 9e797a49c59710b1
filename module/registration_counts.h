// The pieces of the DLL's registration that keep its entries counted and
// its paths bare:
//   GetModuleFileNameOnly  the DLL's file name without its folder, which COM
//                          and the type-library loader then resolve through
//                          the loading process's DLL search order;
//   OpenClsidSubKey        a key below HKCR\CLSID\{clsid}, with full access;
//   AdjustRefCount         the "RefCount" value of a key, one up or one down.
#ifndef VELMORA_MODULE_REGISTRATION_COUNTS_H
#define VELMORA_MODULE_REGISTRATION_COUNTS_H

#include <windows.h>
#include <winreg.h>

// Characters of the buffer GetModuleFileNameOnly fills, the terminator included.
constexpr DWORD kModuleNameChars = 260;

// Fills pszName (kModuleNameChars characters) with the text after the last
// backslash of the module's path, or with the whole path when it has no
// backslash after its first character. Fails, leaving pszName empty, when
// the path cannot be read, or when it is kModuleNameChars long or longer
// (ERROR_FILENAME_EXCED_RANGE): the loader then hands out a cut path, whose
// last part is no file name.
[[nodiscard]] HRESULT GetModuleFileNameOnly(HINSTANCE hInstance, WCHAR* pszName);

// HKCR\CLSID\{clsid}\pszSubKey opened with KEY_ALL_ACCESS, or null when it
// cannot be opened (also for a null or over-long subkey name). The caller
// closes it.
HKEY OpenClsidSubKey(REFCLSID clsid, const WCHAR* pszSubKey);

// The registrations a key's "RefCount" counts. Missing, unreadable or not a
// REG_DWORD: 0. Up: one more, written as REG_DWORD. Down: one less, and the
// value deleted when that is 0; from 0 nothing changes. Returns the new
// count; failed writes and deletions are not reported.
DWORD AdjustRefCount(HKEY hKey, BOOL bIncrement);

#endif  // VELMORA_MODULE_REGISTRATION_COUNTS_H
