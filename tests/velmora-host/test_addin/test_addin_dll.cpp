/*
 * Gives each test add-in DLL its ATL module and COM exports. DllMain starts the module with the
 * DLL's own object map on process attach and ends it on detach. The class-object and registration
 * exports go through the module inside GuardComCall. Registration scripts get this DLL's full path
 * as %MODULE%.
 */
#include "tests/velmora-host/test_addin/test_addin_dll.h"

#include <atlguard.h>

namespace velmora_test_addin {
namespace {

ATL::CComModule g_module;

}  // namespace

HRESULT UpdateRegistryByPath(UINT resource, BOOL bRegister) {
  WCHAR path[MAX_PATH + 1] = {};
  const DWORD length = GetModuleFileNameW(g_module.GetModuleInstance(), path, MAX_PATH + 1);
  // GetModuleFileNameW returns the buffer size when it had to cut the path short, so only a length
  // up to MAX_PATH is taken as a whole path.
  if (length == 0 || length > MAX_PATH) return E_FAIL;
  const ATL::ATL_REGMAP_ENTRY map[] = {{OLESTR("MODULE"), path}, {nullptr, nullptr}};
  return g_module.UpdateRegistryFromResource(resource, bRegister, map);
}

}  // namespace velmora_test_addin

using velmora_test_addin::g_module;

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (FAILED(g_module.Init(velmora_test_addin::TestAddinObjectMap(), hInstance, nullptr))) return FALSE;
    (void)DisableThreadLibraryCalls(hInstance);  // an optimisation only
  } else if (reason == DLL_PROCESS_DETACH) {
    g_module.Term();
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return GuardComCall([&] { return g_module.GetClassObject(rclsid, riid, ppv); });
}

// Unloading is allowed only while the module counts no locks.
STDAPI DllCanUnloadNow() { return g_module.GetLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return GuardComCall([] { return g_module.RegisterServer(FALSE); }); }

STDAPI DllUnregisterServer() { return GuardComCall([] { return g_module.UnregisterServer(FALSE); }); }
