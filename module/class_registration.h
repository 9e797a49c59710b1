// The class's registration, counted: the registration script writes the
// ProgIDs and the class key with the DLL's bare file name, and the class's
// "RefCount" (under its InprocServer32 key) counts the registrations, so
// that the entries go only with the last unregistration.
#ifndef VELMORA_MODULE_CLASS_REGISTRATION_H
#define VELMORA_MODULE_CLASS_REGISTRATION_H

#include <windows.h>

#include <atlregistrar.h>

#include <functional>

// Runs the registration script in register (TRUE) or unregister (FALSE)
// mode with the replacement map given.
using RegistrationScriptRunner = std::function<HRESULT(BOOL bRegister, const ATL::ATL_REGMAP_ENTRY* map)>;

// Registering: runs the script (its failure is returned at once), then
// counts one more registration. Unregistering: counts one less, and when
// none is left runs the script to remove the entries (its result is not
// reported). The map holds one variable, RELATIVE_PATH, the relative path
// given. E_FAIL when the class's InprocServer32 key cannot be opened.
[[nodiscard]] HRESULT UpdateClassRegistration(BOOL bRegister, REFCLSID clsid, LPCOLESTR relativePath,
                                              const RegistrationScriptRunner& runScript);

#endif  // VELMORA_MODULE_CLASS_REGISTRATION_H
