#include "module/class_registration.h"

#include <atlregkey.h>

#include "module/registration_counts.h"

HRESULT UpdateClassRegistration(BOOL bRegister, REFCLSID clsid, LPCOLESTR relativePath,
                                const RegistrationScriptRunner& runScript) {
  const ATL::ATL_REGMAP_ENTRY map[] = {{OLESTR("RELATIVE_PATH"), relativePath}, {nullptr, nullptr}};
  HRESULT result = S_OK;
  if (bRegister) {
    result = runScript(TRUE, map);
    if (FAILED(result)) return result;
  }
  ATL::CRegKey key(OpenClsidSubKey(clsid, OLESTR("InprocServer32")));
  if (!key) return E_FAIL;
  const DWORD count = AdjustRefCount(key, bRegister);
  if (!bRegister && count == 0) {
    // The key goes with the script; let go of it first.
    key.Close();
    // Removing what is already partly gone is not the caller's failure.
    (void)runScript(FALSE, map);
  }
  return result;
}
