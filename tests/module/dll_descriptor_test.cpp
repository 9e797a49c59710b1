// The descriptor of a fresh add-in object, made by the DLL's own class
// factory in a process of its own (one object per process: the fresh state
// is seen once), called through the IAddinObject table as the host calls it.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <atlbase.h>

#include <velmora.h>

#include "tests/module/dll_support.h"
#include "tests/support/hresult.h"

using ATL::CComBSTR;
using ATL::CComPtr;

namespace velmora_test {
namespace {

TEST(DllDescriptor, AFreshObjectThenThePutsAndRefusals) {
  LoadedDll dll;
  ASSERT_NE(nullptr, dll.Module());
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
  const GetClassObject getClassObject = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(dll.Module(), "DllGetClassObject")));
  ASSERT_NE(nullptr, getClassObject);
  CComPtr<IClassFactory> factory;
  ASSERT_HR(S_OK, getClassObject(CLSID_VelmoraObj, IID_IClassFactory, reinterpret_cast<void**>(factory.Receive())));
  // Another class is not served, and no object is made for it.
  void* other = reinterpret_cast<void*>(1);
  EXPECT_HR(CLASS_E_CLASSNOTAVAILABLE, getClassObject(IID_IAddinObject, IID_IClassFactory, &other));
  EXPECT_EQ(nullptr, other);

  CComPtr<IAddinObject> addin;
  ASSERT_HR(S_OK, factory->CreateInstance(nullptr, IID_IAddinObject, reinterpret_cast<void**>(addin.Receive())));
  IAddinObject4* d = static_cast<IAddinObject4*>(addin.p);

  CComBSTR text;
  EXPECT_HR(E_FAIL, d->get_Name(text.Receive()));
  EXPECT_HR(E_FAIL, d->get_ExtAltName(text.Receive()));
  ASSERT_HR(S_OK, d->get_ExtVersion(text.Receive()));
  EXPECT_EQ(0, lstrcmpW(OLESTR("1.0"), text));
  LONG number = 0;
  ASSERT_HR(S_OK, d->get_ExtNumber(&number));
  EXPECT_EQ(-1, number);
  ASSERT_HR(S_OK, d->get_Status(&number));
  EXPECT_EQ(0, number);
  SAFEARRAY* list = reinterpret_cast<SAFEARRAY*>(1);
  ASSERT_HR(S_OK, d->get_ExtList1(&list));
  EXPECT_EQ(nullptr, list);

  ASSERT_HR(S_OK, d->put_Name(CComBSTR(OLESTR("A"))));
  ASSERT_HR(S_OK, d->get_ExtAltName(text.Receive()));
  EXPECT_EQ(0, lstrcmpW(OLESTR("A"), text));
  EXPECT_HR(E_INVALIDARG, d->put_Name(CComBSTR(OLESTR(""))));
  ASSERT_HR(S_OK, d->get_Name(text.Receive()));
  EXPECT_EQ(0, lstrcmpW(OLESTR("A"), text));
  ASSERT_HR(S_OK, d->put_Version(CComBSTR(OLESTR("1.2"))));
  EXPECT_HR(S_OK, d->put_Version(CComBSTR(OLESTR(""))));
  EXPECT_HR(E_FAIL, d->get_Version(text.Receive()));

  EXPECT_HR(E_INVALIDARG, d->get_Name(nullptr));
  EXPECT_HR(E_POINTER, d->get_ExtList2(nullptr));
  EXPECT_HR(E_INVALIDARG, d->CopyFromObj(nullptr));
}

}  // namespace
}  // namespace velmora_test
