// What DllRegisterServer and DllUnregisterServer do: the class's counted
// registration (the script and the class's "RefCount") and the type
// library's, with both paths bare file names. Windows builds only: the Linux
// layer carries no resources and no type libraries.
//
// RegisterServer:   the module's registration with its type library, then
//                   the library registered again under the bare file name
//                   (retried once after 172 ms; the outcome is not the
//                   result), and its counter one up. S_OK, or the first
//                   failure; E_FAIL when the counter's key cannot be opened.
// UnregisterServer: the library's counter one down, the class's
//                   unregistration (not the result), then the library
//                   removed when its count is 0, else registered again
//                   under the bare name. S_OK when the count is 0, S_FALSE
//                   when registrations remain, or that last step's failure.
#ifndef VELMORA_MODULE_SERVER_REGISTRATION_H
#define VELMORA_MODULE_SERVER_REGISTRATION_H

#include <windows.h>

[[nodiscard]] HRESULT RegisterServer();
[[nodiscard]] HRESULT UnregisterServer();

#endif  // VELMORA_MODULE_SERVER_REGISTRATION_H
