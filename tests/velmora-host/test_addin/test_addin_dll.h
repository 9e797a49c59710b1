// What every test add-in DLL shares (the do-nothing add-in, the floor
// add-in): its module, registration by the DLL's full path, the add-in's
// interface rows, and the DLL's exports (test_addin_dll.cpp). Each DLL holds
// one class and names it by defining TestAddinObjectMap().
#ifndef VELMORA_TESTS_VELMORA_HOST_TEST_ADDIN_TEST_ADDIN_DLL_H
#define VELMORA_TESTS_VELMORA_HOST_TEST_ADDIN_TEST_ADDIN_DLL_H

#include <atlbase.h>
#include <atlcom.h>
#include <atlmodule.h>

#include <velmora.h>

namespace velmora_test_addin {

// The DLL's object map, ended by an empty row: defined by each DLL.
ATL::ATL_OBJMAP_ENTRY* TestAddinObjectMap();

// Registers or unregisters the DLL's class from the script carried as
// resource `resource`, with %MODULE% the DLL's full path: a test DLL is
// loaded from where it was built.
[[nodiscard]] HRESULT UpdateRegistryByPath(UINT resource, BOOL bRegister);

// The add-in's run-event and rack rows, less the add-in's own interfaces.
template <class T>
const ATL::CInterfaceEntry<T>* AddinInterfaceTable(size_t* count) {
  static const ATL::CInterfaceEntry<T> rows[] = {
      ATL::InterfaceEntry<T, IStartupClient, IStartupClient3>(),
      ATL::InterfaceEntry<T, IStartupClient2, IStartupClient3>(),
      ATL::InterfaceEntry<T, IStartupClient3>(),
      ATL::InterfaceEntry<T, IBCStartupClnt>(),
      ATL::InterfaceEntry<T, IObjectRackClient>(),
  };
  *count = sizeof rows / sizeof rows[0];
  return rows;
}

}  // namespace velmora_test_addin

#endif  // VELMORA_TESTS_VELMORA_HOST_TEST_ADDIN_TEST_ADDIN_DLL_H
