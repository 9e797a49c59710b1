// The built velmora.dll as its clients meet it: beside the test program
// (where COM finds it by its bare file name), registered and unregistered
// by Wine's own regsvr32 (the one of the program's own bitness), and the
// registry entries it makes. Windows builds only.
#ifndef VELMORA_TESTS_MODULE_DLL_SUPPORT_H
#define VELMORA_TESTS_MODULE_DLL_SUPPORT_H

#include <windows.h>

#include <wide_string.h>

namespace velmora_test {

// The folder of the test program, and the DLL copied there by the build.
WideString ProgramFolder();
WideString DllPath();

// Runs "regsvr32 /s [/u] <dll>" with `folder` as its current folder (as a
// host's add-in folder would be) and returns its exit code (0: success);
// ~0u when it could not be started or did not end within a minute.
DWORD RunRegsvr32(const WideString& dll, bool unregister, const WideString& folder);

// Registry paths below HKEY_CLASSES_ROOT.
WideString ClassKey();       // CLSID\{clsid}
WideString ServerKey();      // CLSID\{clsid}\InprocServer32
WideString TypeLibKey();     // TypeLib\{libid}
// TypeLib\{libid}\1.0\0\win32 (win64 for the 64-bit build): the library's path
WideString TypeLibPathKey();
extern const WCHAR kProgId[];
extern const WCHAR kVersionedProgId[];

// Whether every entry of one registration is there, and whether none is.
bool FullyRegistered();
bool NothingRegistered();
// The "RefCount" of a key, 0 when it is missing or not a REG_DWORD.
DWORD CounterOf(const WideString& key);

// Deletes every entry a registration makes, whatever state it is in, so
// that a test starts and ends clean.
void RemoveRegistration();

// An export of the DLL, loaded into this process for the test's lifetime.
class LoadedDll {
 public:
  LoadedDll();
  ~LoadedDll();
  LoadedDll(const LoadedDll&) = delete;
  LoadedDll& operator=(const LoadedDll&) = delete;

  HMODULE Module() const { return m_module; }
  HRESULT Call(const char* exportName) const;  // for the argument-less exports

 private:
  HMODULE m_module;
};

}  // namespace velmora_test

#endif  // VELMORA_TESTS_MODULE_DLL_SUPPORT_H
