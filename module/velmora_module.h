// The DLL's module object and its object map: one class, VelmoraObj,
// served by a singleton class factory that the map creates on first use.
#ifndef VELMORA_MODULE_VELMORA_MODULE_H
#define VELMORA_MODULE_VELMORA_MODULE_H

#include <atlmodule.h>

// Lives from before the DLL's entry point first runs to after it last runs.
extern ATL::CComModule g_module;
// VelmoraObj's entry, then the terminating empty entry.
extern ATL::ATL_OBJMAP_ENTRY g_objectMap[];

// What the DLL's entry point does when the process loads and unloads it.
// Attach: the module takes the object map, then the shared constants are
// built; FALSE (and nothing left set up) when either fails, so that the
// DLL's load fails rather than leave a module that can create no object.
BOOL AttachModule(HINSTANCE hInstance);
// Detach: the class factory goes, and with it the cached add-in object
// (torn down here if no client holds it), then the shared constants.
// Safe after a failed attach.
void DetachModule();

#endif  // VELMORA_MODULE_VELMORA_MODULE_H
