// The DLL's entry point and its four exports. Nothing is thrown out of any
// of them: each answers an HRESULT (or BOOL) whatever happens inside.
#include <windows.h>
#include <objbase.h>

#include <atlguard.h>

#include "module/server_registration.h"
#include "module/velmora_module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD reason, LPVOID) {
  switch (reason) {
    case DLL_PROCESS_ATTACH:
      if (!AttachModule(hInstance)) return FALSE;
      // The add-in starts no threads and keeps nothing per thread.
      (void)DisableThreadLibraryCalls(hInstance);  // an optimisation only
      return TRUE;
    case DLL_PROCESS_DETACH:
      DetachModule();
      return TRUE;
    default:
      return TRUE;
  }
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
  return GuardComCall([&] { return g_module.GetClassObject(rclsid, riid, ppv); });
}

STDAPI DllCanUnloadNow() { return g_module.GetLockCount() == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return GuardComCall([] { return RegisterServer(); }); }

STDAPI DllUnregisterServer() { return GuardComCall([] { return UnregisterServer(); }); }
