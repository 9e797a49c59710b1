/*
 * Locates the DLL beside the test program, runs regsvr32 on it as a child process, and builds the
 * registry key paths that a registration writes below HKEY_CLASSES_ROOT. The key helpers derive
 * their paths from the class and library GUIDs in braced text form. FullyRegistered,
 * NothingRegistered and RemoveRegistration inspect or delete those keys, and the last two also
 * cover an Interface key for each interface the type library lists. LoadedDll holds a LoadLibrary
 * reference for its lifetime and calls argument-less exports by name.
 */
#include "tests/module/dll_support.h"

#include <objbase.h>
#include <winreg.h>

#include <atlhandle.h>

#include <velmora.h>

#include "tests/support/registry_view.h"

namespace velmora_test {
namespace {

// The braced GUID text is 38 characters plus the terminator, so it fits in the 40-character
// buffer.
WideString GuidText(REFGUID guid) {
  WCHAR text[40] = {};
  (void)StringFromGUID2(guid, text, 40);  // 40 characters always suffice
  return text;
}

// Every interface the type library describes: registering it writes an
// Interface key for each that automation can marshal.
const IID* const kLibraryInterfaces[] = {
    &IID_IVelmoraObj,     &IID_IAddinObject,    &IID_IStartupClient,  &IID_IDataObj,
    &IID_IStartupClient2, &IID_IStartupClient3, &IID_IBCStartupClnt,  &IID_IObjectRackClient,
    &IID_IObjectRackProvider, &IID_IObjectRack, &IID_IVelmoraHooks,
};

}  // namespace

const WCHAR kProgId[] = OLESTR("Kestrix.VelmoraObj");
const WCHAR kVersionedProgId[] = OLESTR("Kestrix.VelmoraObj.1");

WideString ProgramFolder() {
  WCHAR path[MAX_PATH + 1] = {};
  (void)GetModuleFileNameW(nullptr, path, MAX_PATH);  // the program's own path is always there
  WideString folder = path;
  // Keeps everything before the last backslash, so "C:\t\app.exe" gives "C:\t".
  return folder.substr(0, folder.rfind('\\'));
}

WideString DllPath() { return ProgramFolder() + OLESTR("\\velmora.dll"); }

DWORD RunRegsvr32(const WideString& dll, bool unregister, const WideString& folder) {
  WideString command = OLESTR("regsvr32.exe /s ");
  if (unregister) command += OLESTR("/u ");
  // Quoted so that a path with spaces, such as the copy in "Add-ins folder", stays a single
  // argument.
  command += OLESTR("\"") + dll + OLESTR("\"");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  // The command is passed as a writable buffer because CreateProcessW may modify it. No handles
  // are inherited, and folder becomes the child's current folder.
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process)) {
    return ~0u;
  }
  // The two CHandle objects close the process and thread handles on every return below.
  const ATL::CHandle child(process.hProcess);
  const ATL::CHandle thread(process.hThread);
  DWORD code = ~0u;
  // A timeout and a failed read of the exit code both give ~0u, the same as a failed start.
  if (WaitForSingleObject(child, 60000) != WAIT_OBJECT_0 || !GetExitCodeProcess(child, &code)) return ~0u;
  return code;
}

WideString ClassKey() { return OLESTR("CLSID\\") + GuidText(CLSID_VelmoraObj); }
WideString ServerKey() { return ClassKey() + OLESTR("\\InprocServer32"); }
WideString TypeLibKey() { return OLESTR("TypeLib\\") + GuidText(LIBID_VELMORALib); }
WideString TypeLibPathKey() {
  // The pointer size picks the platform subkey, so the 32-bit and 64-bit test programs each check
  // their own registration.
  return TypeLibKey() + (sizeof(void*) == 8 ? OLESTR("\\1.0\\0\\win64") : OLESTR("\\1.0\\0\\win32"));
}

bool FullyRegistered() {
  return KeyExists(HKEY_CLASSES_ROOT, kProgId) && KeyExists(HKEY_CLASSES_ROOT, kVersionedProgId) &&
         KeyExists(HKEY_CLASSES_ROOT, ServerKey().c_str()) && KeyExists(HKEY_CLASSES_ROOT, TypeLibPathKey().c_str());
}

bool NothingRegistered() {
  if (KeyExists(HKEY_CLASSES_ROOT, kProgId) || KeyExists(HKEY_CLASSES_ROOT, kVersionedProgId) ||
      KeyExists(HKEY_CLASSES_ROOT, ClassKey().c_str()) || KeyExists(HKEY_CLASSES_ROOT, TypeLibKey().c_str())) {
    return false;
  }
  for (const IID* iid : kLibraryInterfaces) {
    if (KeyExists(HKEY_CLASSES_ROOT, (OLESTR("Interface\\") + GuidText(*iid)).c_str())) return false;
  }
  return true;
}

DWORD CounterOf(const WideString& key) {
  DWORD count = 0;
  return ReadDword(HKEY_CLASSES_ROOT, key.c_str(), OLESTR("RefCount"), &count) ? count : 0;
}

void RemoveRegistration() {
  // Each may be missing already.
  (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
  (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, kVersionedProgId);
  (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, ClassKey().c_str());
  (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, TypeLibKey().c_str());
  for (const IID* iid : kLibraryInterfaces) {
    (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, (OLESTR("Interface\\") + GuidText(*iid)).c_str());
  }
}

// m_module is null when loading fails. Call checks for that case, and tests check Module().
LoadedDll::LoadedDll() : m_module(LoadLibraryW(DllPath().c_str())) {}

LoadedDll::~LoadedDll() {
  if (m_module) (void)FreeLibrary(m_module);  // the process keeps it if COM still holds it
}

HRESULT LoadedDll::Call(const char* exportName) const {
  if (!m_module) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  using Export = HRESULT(STDAPICALLTYPE*)();
  const Export function = reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(m_module, exportName)));
  // A missing module and a missing export map to different HRESULTs, so a failure shows which of
  // the two was absent.
  if (!function) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  return function();
}

}  // namespace velmora_test
