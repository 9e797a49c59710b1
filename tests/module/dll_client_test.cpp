// The DLL as a host meets it: registered by regsvr32, found by COM through
// its ProgID and loaded by its bare file name, one object per process, the
// unload answer, its interface table, and the exports and version it ships with.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <atlbase.h>

#include <velmora.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/module/dll_support.h"
#include "tests/support/hresult.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::QueryTo;

namespace velmora_test {
namespace {

// Fixture for the whole suite: the DLL is registered once before the first test and unregistered
// after the last. Every test therefore meets the same registration and the same copy of the DLL
// that COM loaded into this process. The object is not destroyed when released, so state that one
// test gives it can still be seen by a later test.
class DllClientTest : public testing::Test {
 protected:
  // The test program's main has entered a single-threaded apartment, as a
  // host's user-interface thread is.
  static void SetUpTestSuite() {
    // Clears leftovers from an earlier run that stopped early, so each RefCount counter starts
    // from nothing and the single unregistration in TearDownTestSuite removes every entry.
    RemoveRegistration();
    // A nonzero code, or ~0u when regsvr32 did not start or did not end within a minute, leaves
    // the class unregistered for every test that follows.
    ASSERT_EQ(0u, RunRegsvr32(DllPath(), false, ProgramFolder()));
  }
  static void TearDownTestSuite() {
    // Unregistering through regsvr32 runs the DLL's own removal path. RemoveRegistration
    // afterwards deletes whatever it left, so later suites start with nothing registered.
    EXPECT_EQ(0u, RunRegsvr32(DllPath(), true, ProgramFolder()));
    RemoveRegistration();
  }

  // Resolves the class through the version-independent ProgID rather than CLSID_VelmoraObj, as a
  // host does, so a missing or wrong ProgID entry fails here. On failure the EXPECTs record it and
  // the returned pointer is empty.
  static CComPtr<IUnknown> Create() {
    CLSID clsid = {};
    EXPECT_HR(S_OK, CLSIDFromProgID(kProgId, &clsid));
    CComPtr<IUnknown> object;
    // CLSCTX_INPROC_SERVER asks only for the in-process server, so the object comes from the DLL
    // loaded into this process, which is the module that CanUnloadNow and the module-handle checks
    // inspect.
    EXPECT_HR(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                     reinterpret_cast<void**>(object.Receive())));
    return object;
  }

  // DllCanUnloadNow of the copy COM loaded into this process.
  static HRESULT CanUnloadNow() {
    // GetModuleHandleW only looks among modules already loaded and does not load the DLL.
    // E_UNEXPECTED here means COM has not loaded it yet.
    HMODULE module = GetModuleHandleW(OLESTR("velmora.dll"));
    if (!module) return E_UNEXPECTED;
    using Export = HRESULT(STDAPICALLTYPE*)();
    // Calls the export directly instead of going through CoFreeUnusedLibraries, so the test sees
    // the DLL's own answer: S_FALSE while a created object or a LockServer lock is held, and S_OK
    // otherwise, as the tests below expect.
    const Export canUnload =
        reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(module, "DllCanUnloadNow")));
    return canUnload ? canUnload() : E_UNEXPECTED;
  }
};

// Both the version-independent and the versioned ProgID must resolve to the same CLSID, read from
// the registry written at suite setup.
TEST_F(DllClientTest, BothProgIdsNameTheClass) {
  for (const WCHAR* progId : {kProgId, kVersionedProgId}) {
    CLSID clsid = {};
    ASSERT_HR(S_OK, CLSIDFromProgID(progId, &clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_VelmoraObj, clsid));
  }
}

// Registration writes only the bare file name as the server path, so COM depends on the loader's
// search order. The loaded module's full path must still be the copy beside the test program.
// lstrcmpiW is used because the case of a path may differ.
TEST_F(DllClientTest, ComLoadsTheDllBesideTheProgramByItsBareName) {
  CComPtr<IUnknown> object = Create();
  ASSERT_TRUE(object);
  HMODULE module = GetModuleHandleW(OLESTR("velmora.dll"));
  ASSERT_NE(nullptr, module);
  WCHAR path[MAX_PATH + 1] = {};
  // The buffer has one more element than the size passed, so the spare zero terminates the path
  // even if it is cut off.
  ASSERT_NE(0u, GetModuleFileNameW(module, path, MAX_PATH));
  EXPECT_EQ(0, lstrcmpiW(DllPath().c_str(), path));
}

// The class gives out one object per process. Two creations return the same IUnknown pointer, and
// the object's state outlives every reference, so the name set here is read back through a third
// creation.
TEST_F(DllClientTest, EveryCreationIsTheSameObjectAndItsDescriptorOutlivesTheHost) {
  CComPtr<IUnknown> first = Create();
  CComPtr<IUnknown> second = Create();
  EXPECT_EQ(first, second);
  CComPtr<IAddinObject> addin;
  ASSERT_HR(S_OK, QueryTo(first, addin));
  ASSERT_HR(S_OK, addin->put_Name(CComBSTR(OLESTR("Survivor"))));
  // Every reference taken here is dropped before the next Create, so the name can only survive if
  // the DLL itself keeps the object alive.
  addin.Release();
  first.Release();
  second.Release();
  // The temporary returned by Create is released at the end of the full expression, so addin holds
  // the only reference taken here.
  ASSERT_HR(S_OK, QueryTo(Create(), addin));
  CComBSTR name;
  ASSERT_HR(S_OK, addin->get_Name(name.Receive()));
  EXPECT_EQ(0, lstrcmpW(OLESTR("Survivor"), name));
}

// The unload answer follows outstanding references rather than the object's existence. It is
// S_FALSE while the host holds the object, S_OK once the host releases it, and S_FALSE again after
// the object is created anew.
TEST_F(DllClientTest, TheDllMayUnloadOnceTheHostLetsGo) {
  CComPtr<IUnknown> object = Create();
  EXPECT_HR(S_FALSE, CanUnloadNow());
  object.Release();
  EXPECT_HR(S_OK, CanUnloadNow());
  // The object was not destroyed: the next host finds it again.
  object = Create();
  EXPECT_HR(S_FALSE, CanUnloadNow());
}

// The server is locked through one factory and unlocked through another. The first factory is
// released before the check, so the S_FALSE must come from the DLL's lock and not from a reference
// to the factory.
TEST_F(DllClientTest, LockServerHoldsTheDll) {
  CComPtr<IClassFactory> factory;
  ASSERT_HR(S_OK, CoGetClassObject(CLSID_VelmoraObj, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(factory.Receive())));
  ASSERT_HR(S_OK, factory->LockServer(TRUE));
  factory.Release();
  EXPECT_HR(S_FALSE, CanUnloadNow());
  ASSERT_HR(S_OK, CoGetClassObject(CLSID_VelmoraObj, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(factory.Receive())));
  ASSERT_HR(S_OK, factory->LockServer(FALSE));
  factory.Release();
  // With the lock gone and no factory or object held, the DLL reports that it may unload.
  EXPECT_HR(S_OK, CanUnloadNow());
}

// Passing an outer IUnknown asks for aggregation. IID_IUnknown is requested, as aggregation
// requires, so the refusal comes from the class and not from a malformed request.
TEST_F(DllClientTest, AggregationIsRefused) {
  CComPtr<IUnknown> outer = Create();
  // Seeded with a non-null value so the test can see that the out pointer is cleared on failure.
  void* inner = reinterpret_cast<void*>(1);
  EXPECT_HR(CLASS_E_NOAGGREGATION,
            CoCreateInstance(CLSID_VelmoraObj, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &inner));
  EXPECT_EQ(nullptr, inner);
}

// Each of the eight interfaces must be answered and must lead back to the same IUnknown identity,
// which is the COM identity rule.
TEST_F(DllClientTest, AnswersItsEightInterfacesAndNoOther) {
  CComPtr<IUnknown> object = Create();
  const IID* const answered[] = {&IID_IVelmoraObj,     &IID_IAddinObject,      &IID_IStartupClient,
                                 &IID_IStartupClient2, &IID_IStartupClient3,   &IID_IBCStartupClnt,
                                 &IID_IVelmoraHooks,   &IID_IObjectRackClient};
  for (const IID* iid : answered) {
    CComPtr<IUnknown> part;
    ASSERT_HR(S_OK, object->QueryInterface(*iid, reinterpret_cast<void**>(part.Receive())));
    CComPtr<IUnknown> identity;
    ASSERT_HR(S_OK, QueryTo(part, identity));
    EXPECT_EQ(object, identity);
  }
  // The three startup-client interfaces must come back as one pointer, so a single table serves
  // all three versions.
  CComPtr<IUnknown> one, two, three;
  ASSERT_HR(S_OK, object->QueryInterface(IID_IStartupClient, reinterpret_cast<void**>(one.Receive())));
  ASSERT_HR(S_OK, object->QueryInterface(IID_IStartupClient2, reinterpret_cast<void**>(two.Receive())));
  ASSERT_HR(S_OK, object->QueryInterface(IID_IStartupClient3, reinterpret_cast<void**>(three.Receive())));
  EXPECT_EQ(one, two);
  EXPECT_EQ(one, three);
  // IObjectRackProvider and the later IAddinObject versions are refused even though the object
  // serves their tables in other ways. IDispatch is refused as well.
  const IID* const refused[] = {&IID_IDispatch, &IID_IObjectRackProvider, &IID_IAddinObject2, &IID_IAddinObject3,
                                &IID_IAddinObject4};
  for (const IID* iid : refused) {
    // A non-null sentinel again, so the test checks that a refusal also clears the out pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_HR(E_NOINTERFACE, object->QueryInterface(*iid, &out));
    EXPECT_EQ(nullptr, out);
  }
}

// No IID for IAddinObject2 to IAddinObject4 is answered. The host instead reaches the extension
// methods through the IAddinObject pointer itself, so that interface's table must carry every
// later slot. Calling the last slots checks that the table reaches that far.
TEST_F(DllClientTest, TheDescriptorTableReachesItsLastSlot) {
  CComPtr<IAddinObject> addin;
  ASSERT_HR(S_OK, QueryTo(Create(), addin));
  // The host calls the extension slots through the IAddinObject pointer.
  IAddinObject4* extended = static_cast<IAddinObject4*>(addin.p);
  EXPECT_HR(S_OK, extended->ExtCall());
  CComBSTR version;
  ASSERT_HR(S_OK, extended->get_ExtVersion(version.Receive()));
  // The extension version is the fixed text "1.0", independent of the build version checked in
  // CarriesTheReleaseVersion.
  EXPECT_EQ(0, lstrcmpW(OLESTR("1.0"), version));
  EXPECT_HR(S_OK, extended->put_ExtText3(CComBSTR(OLESTR("three"))));
  CComBSTR three;
  ASSERT_HR(S_OK, extended->get_ExtText3(three.Receive()));
  EXPECT_EQ(0, lstrcmpW(OLESTR("three"), three));
}

// External_SetHooks can be reached through IVelmoraHooks, but it returns E_NOTIMPL for these
// arguments.
TEST_F(DllClientTest, SetHooksIsNotImplemented) {
  CComPtr<IVelmoraHooks> hooks;
  ASSERT_HR(S_OK, QueryTo(Create(), hooks));
  EXPECT_HR(E_NOTIMPL, hooks->External_SetHooks(1, nullptr, nullptr, nullptr, 1, 1));
}

// The names in the DLL's export directory, read from its loaded image.
std::vector<std::string> ExportNames(HMODULE module) {
  // Walks the PE headers of the mapped image. The DOS header's e_lfanew gives the offset of the NT
  // headers, and every address in the export directory is an RVA added to the module base.
  // IMAGE_NT_HEADERS has the test program's bitness, which must match the DLL's for LoadLibrary to
  // have succeeded.
  const BYTE* base = reinterpret_cast<const BYTE*>(module);
  const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  // A DLL without an export directory yields an empty list, which then fails the comparison.
  if (directory.VirtualAddress == 0) return names;
  const IMAGE_EXPORT_DIRECTORY* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const DWORD* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  // Only exports with names appear, because exports reachable by ordinal alone have no entry in
  // AddressOfNames.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    names.push_back(reinterpret_cast<const char*>(base + nameOffsets[i]));
  }
  // Sorted, so the comparison does not depend on the order of the name table.
  std::sort(names.begin(), names.end());
  return names;
}

// The names must be exactly the four COM entry points, with no leading underscore or @n suffix.
// Decorated names would stop COM and regsvr32 from finding the exports by their plain names.
TEST(DllImage, ExportsExactlyTheFourEntryPointsUndecorated) {
  LoadedDll dll;
  ASSERT_NE(nullptr, dll.Module());
  const std::vector<std::string> expected = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                             "DllUnregisterServer"};
  EXPECT_EQ(expected, ExportNames(dll.Module()));
}

// The release's version (the build's), in every place the resource gives
// it: the numbers of the file and of the product (the fourth part 0), and
// the texts.
TEST(DllImage, CarriesTheReleaseVersion) {
  // The version resource is read from the file on disk, not from a loaded image.
  const WideString path = DllPath();
  DWORD ignored = 0;
  // The size call comes first because GetFileVersionInfoW fills a buffer sized by the caller. A
  // size of 0 means the file has no version resource.
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  ASSERT_NE(0u, size);
  std::vector<BYTE> data(size);
  ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root path "\\" yields the fixed-size VS_FIXEDFILEINFO block.
  ASSERT_TRUE(VerQueryValueW(data.data(), OLESTR("\\"), reinterpret_cast<void**>(&fixed), &length));
  // MAKELONG(low, high) packs major into the high word and minor into the low word of the most
  // significant DWORD, and patch into the high word of the least significant DWORD, with a fourth
  // part of 0. For version 2.5.3 this gives 0x00020005 and 0x00030000.
  const DWORD high = MAKELONG(VELMORA_VERSION_MINOR, VELMORA_VERSION_MAJOR);
  const DWORD low = MAKELONG(0, VELMORA_VERSION_PATCH);
  EXPECT_EQ(high, fixed->dwFileVersionMS);
  EXPECT_EQ(low, fixed->dwFileVersionLS);
  EXPECT_EQ(high, fixed->dwProductVersionMS);
  EXPECT_EQ(low, fixed->dwProductVersionLS);
  struct Text {
    const WCHAR* name;
    std::string expected;
  };
  // Each path names the one string table block that the resource must contain. A block with
  // another language or code page would make the query fail.
  const Text texts[] = {
      {OLESTR("\\StringFileInfo\\040904B0\\OriginalFilename"), "velmora.dll"},
      {OLESTR("\\StringFileInfo\\040904B0\\FileVersion"), VELMORA_VERSION_TEXT},
      {OLESTR("\\StringFileInfo\\040904B0\\ProductVersion"), VELMORA_VERSION_TEXT},
  };
  for (const Text& text : texts) {
    WCHAR* value = nullptr;
    ASSERT_TRUE(VerQueryValueW(data.data(), text.name, reinterpret_cast<void**>(&value), &length));
    // Widens the expected text by copying each char to a WCHAR, which is enough for these ASCII
    // strings.
    EXPECT_EQ(WideString(text.expected.begin(), text.expected.end()), WideString(value));
  }
}

}  // namespace
}  // namespace velmora_test
