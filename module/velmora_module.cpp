/*
 * Defines the module object and its one-class object map, and brings the module and the shared
 * constants up and down in a fixed order.
 */
#include "module/velmora_module.h"

#include <velmora.h>

#include "addin/velmora_obj.h"
#include "settings/shared_constants.h"

ATL::CComModule g_module;

ATL::ATL_OBJMAP_ENTRY g_objectMap[] = {
    ATL::ObjectMapEntry<CVelmoraObj>(),
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

BOOL AttachModule(HINSTANCE hInstance) {
  if (FAILED(g_module.Init(g_objectMap, hInstance, &LIBID_VELMORALib))) return FALSE;
  if (FAILED(LoadSharedConstants())) {
    g_module.Term();
    return FALSE;
  }
  return TRUE;
}

void DetachModule() {
  // The object's teardown may still read the constants: they go last.
  g_module.Term();
  if (SharedConstantsLoaded()) FreeSharedConstants();
}
