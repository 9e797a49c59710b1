// The built DLL registered and unregistered by Wine's own regsvr32, with
// everything read back from the registry: counted entries, the bare file
// name whatever folder it was registered from, counters of the wrong type
// or missing.
#include <gtest/gtest.h>

#include <windows.h>
#include <winreg.h>

#include <vector>

#include "tests/module/dll_support.h"
#include "tests/support/hresult.h"
#include "tests/support/registry_view.h"
#include "tests/support/temp_dir.h"

namespace velmora_test {
namespace {

// Each test starts and ends with no registration at all, so the counters it reads are exact.
// Unlike in the client suite, no registry state carries over from one test to the next.
class DllRegistrationTest : public testing::Test {
 protected:
  void SetUp() override { RemoveRegistration(); }
  void TearDown() override { RemoveRegistration(); }

  // Both helpers run regsvr32 with the program folder, where the DLL sits, as the current folder.
  static DWORD Register() { return RunRegsvr32(DllPath(), false, ProgramFolder()); }
  static DWORD Unregister() { return RunRegsvr32(DllPath(), true, ProgramFolder()); }

  static WideString DefaultOf(const WideString& key) {
    WideString text;
    return ReadString(HKEY_CLASSES_ROOT, key.c_str(), nullptr, &text) ? text : OLESTR("<none>");
  }
};

// A single registration writes both ProgIDs, the class, its server and the type library path, with
// the bare file name as both paths and each counter at 1. One unregistration then removes every
// entry, including the Interface keys that NothingRegistered checks.
TEST_F(DllRegistrationTest, WritesTheScriptsEntries) {
  ASSERT_EQ(0u, Register());
  const struct {
    WideString key;
    const WCHAR* name;
    const WCHAR* expected;
  } values[] = {
      {kVersionedProgId, nullptr, OLESTR("VelmoraObj Class")},
      {WideString(kVersionedProgId) + OLESTR("\\CLSID"), nullptr, OLESTR("{76B0CBB2-5A0B-4842-8F0B-3A72233726FB}")},
      {kProgId, nullptr, OLESTR("VelmoraObj Class")},
      {WideString(kProgId) + OLESTR("\\CLSID"), nullptr, OLESTR("{76B0CBB2-5A0B-4842-8F0B-3A72233726FB}")},
      {WideString(kProgId) + OLESTR("\\CurVer"), nullptr, OLESTR("Kestrix.VelmoraObj.1")},
      {ClassKey(), nullptr, OLESTR("VelmoraObj Class")},
      {ClassKey() + OLESTR("\\ProgID"), nullptr, OLESTR("Kestrix.VelmoraObj.1")},
      {ClassKey() + OLESTR("\\VersionIndependentProgID"), nullptr, OLESTR("Kestrix.VelmoraObj")},
      {ServerKey(), nullptr, OLESTR("velmora.dll")},
      {ServerKey(), OLESTR("ThreadingModel"), OLESTR("Apartment")},
      {ClassKey() + OLESTR("\\TypeLib"), nullptr, OLESTR("{661C00E3-619F-4187-8A05-F94EAEF80A6F}")},
      {TypeLibPathKey(), nullptr, OLESTR("velmora.dll")},
  };
  for (const auto& value : values) {
    WideString text;
    // A missing value fails the EXPECT without stopping the loop, so every wrong entry is reported
    // in one run.
    EXPECT_TRUE(ReadString(HKEY_CLASSES_ROOT, value.key.c_str(), value.name, &text));
    EXPECT_EQ(WideString(value.expected), text);
  }
  EXPECT_EQ(1u, CounterOf(ServerKey()));
  EXPECT_EQ(1u, CounterOf(TypeLibPathKey()));
  ASSERT_EQ(0u, Unregister());
  EXPECT_TRUE(NothingRegistered());
}

// Registration is counted rather than merely present. The second registration raises both RefCount
// values to 2. The first unregistration lowers them to 1 and keeps every key, and only the second
// removes everything.
TEST_F(DllRegistrationTest, TwoRegistrationsNeedTwoUnregistrations) {
  ASSERT_EQ(0u, Register());
  ASSERT_EQ(0u, Register());
  EXPECT_EQ(2u, CounterOf(ServerKey()));
  EXPECT_EQ(2u, CounterOf(TypeLibPathKey()));

  ASSERT_EQ(0u, Unregister());
  EXPECT_TRUE(FullyRegistered());
  EXPECT_EQ(1u, CounterOf(ServerKey()));
  EXPECT_EQ(1u, CounterOf(TypeLibPathKey()));
  // The library was registered again under the bare name, not its full path.
  EXPECT_EQ(WideString(OLESTR("velmora.dll")), DefaultOf(TypeLibPathKey()));

  ASSERT_EQ(0u, Unregister());
  EXPECT_TRUE(NothingRegistered());
  // CLSID is shared by every class on the machine, so the last unregistration must delete only
  // this class beneath it.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, OLESTR("CLSID")));
}

// Calls DllUnregisterServer in this process to see its HRESULT, which regsvr32 turns into an exit
// code. It returns S_FALSE while a registration remains (count 2 → 1) and S_OK when the last one
// goes (1 → 0).
TEST_F(DllRegistrationTest, UnregisteringAnswersWhetherRegistrationsRemain) {
  ASSERT_EQ(0u, Register());
  ASSERT_EQ(0u, Register());
  LoadedDll dll;
  EXPECT_HR(S_FALSE, dll.Call("DllUnregisterServer"));
  EXPECT_HR(S_OK, dll.Call("DllUnregisterServer"));
  EXPECT_TRUE(NothingRegistered());
}

// The copy sits in a folder whose name contains spaces and is registered from there. The registry
// still receives only the bare file name, so the entries do not depend on the install folder.
TEST_F(DllRegistrationTest, PathsAreTheBareFileNameWhateverTheFolder) {
  TempDir temp;
  ASSERT_TRUE(temp.IsValid());
  const WideString folder = temp.MakeFolder(OLESTR("Add-ins folder"));
  ASSERT_FALSE(folder.empty());
  const WideString copy = folder + OLESTR("\\velmora.dll");
  // FALSE lets the copy replace a file of the same name.
  ASSERT_TRUE(CopyFileW(DllPath().c_str(), copy.c_str(), FALSE));

  ASSERT_EQ(0u, RunRegsvr32(copy, false, folder));
  EXPECT_EQ(WideString(OLESTR("velmora.dll")), DefaultOf(ServerKey()));
  EXPECT_EQ(WideString(OLESTR("velmora.dll")), DefaultOf(TypeLibPathKey()));
  ASSERT_EQ(0u, RunRegsvr32(copy, true, folder));
  EXPECT_TRUE(NothingRegistered());
}

// A RefCount stored as a string is read as 0. Registering over it therefore writes the number 1 (0
// + 1) rather than 6.
TEST_F(DllRegistrationTest, ACounterOfTypeStringCountsAsZero) {
  ASSERT_EQ(0u, Register());
  ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CLASSES_ROOT, ServerKey().c_str(), OLESTR("RefCount"), OLESTR("5")));
  ASSERT_EQ(ERROR_SUCCESS,
            WriteString(HKEY_CLASSES_ROOT, TypeLibPathKey().c_str(), OLESTR("RefCount"), OLESTR("5")));
  // Registering rewrites them as numbers, counting from 0.
  ASSERT_EQ(0u, Register());
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), ValueType(HKEY_CLASSES_ROOT, ServerKey().c_str(), OLESTR("RefCount")));
  EXPECT_EQ(1u, CounterOf(ServerKey()));
  EXPECT_EQ(1u, CounterOf(TypeLibPathKey()));

  // Unregistering from strings removes everything at once.
  ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CLASSES_ROOT, ServerKey().c_str(), OLESTR("RefCount"), OLESTR("5")));
  ASSERT_EQ(ERROR_SUCCESS,
            WriteString(HKEY_CLASSES_ROOT, TypeLibPathKey().c_str(), OLESTR("RefCount"), OLESTR("5")));
  // The string counters of "5" count as 0 again, so this one unregistration finds no further
  // registrations and removes every entry at once.
  ASSERT_EQ(0u, Unregister());
  EXPECT_TRUE(NothingRegistered());
}

// Without the library's path key, unregistration fails before touching anything. The server key
// keeps counter 1 and the ProgID stays, regsvr32 exits nonzero, and the in-process call reports
// E_FAIL.
TEST_F(DllRegistrationTest, WithoutTheLibrarysCounterKeyNothingIsUnregistered) {
  ASSERT_EQ(0u, Register());
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CLASSES_ROOT, TypeLibPathKey().c_str()));
  EXPECT_NE(0u, Unregister());
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, ServerKey().c_str()));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, kProgId));
  EXPECT_EQ(1u, CounterOf(ServerKey()));
  LoadedDll dll;
  EXPECT_HR(E_FAIL, dll.Call("DllUnregisterServer"));
}

// With the class counter deleted, the class counts as 0 and goes together with both ProgIDs. The
// library, registered twice, only drops from 2 to 1 and keeps its bare-name path, and S_FALSE
// reports that a registration remains.
TEST_F(DllRegistrationTest, WithoutTheClassCounterTheClassGoesAndTheLibraryStays) {
  ASSERT_EQ(0u, Register());
  ASSERT_EQ(0u, Register());
  DeleteValue(HKEY_CLASSES_ROOT, ServerKey().c_str(), OLESTR("RefCount"));
  {
    LoadedDll dll;
    EXPECT_HR(S_FALSE, dll.Call("DllUnregisterServer"));
  }
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey().c_str()));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kProgId));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kVersionedProgId));
  EXPECT_EQ(1u, CounterOf(TypeLibPathKey()));
  EXPECT_EQ(WideString(OLESTR("velmora.dll")), DefaultOf(TypeLibPathKey()));
}

// A full removal deletes the counters along with their keys, so a new registration counts from 1
// again.
TEST_F(DllRegistrationTest, TheSameDllRegisteredAgainAfterEverythingWentStartsFromOne) {
  ASSERT_EQ(0u, Register());
  ASSERT_EQ(0u, Unregister());
  ASSERT_TRUE(NothingRegistered());
  ASSERT_EQ(0u, Register());
  EXPECT_EQ(1u, CounterOf(ServerKey()));
  EXPECT_EQ(1u, CounterOf(TypeLibPathKey()));
}

// Installed too deep for the loader's buffer, the DLL would see its path
// cut and take a folder's fragment for its file name: it refuses both ways
// before writing or removing anything.
TEST_F(DllRegistrationTest, ADllTooDeepForItsPathRefusesAndWritesNothing) {
  TempDir temp;
  ASSERT_TRUE(temp.IsValid());
  // The long-path form, so that folders past MAX_PATH can be made at all.
  std::vector<WideString> folders = {WideString(OLESTR("\\\\?\\")) + temp.Path()};
  // CreateDirectoryW makes one level at a time, so folders are added one by one. Each step adds 29
  // characters, and the loop stops at the first path at least MAX_PATH + 20 (280) characters long.
  while (folders.back().size() < MAX_PATH + 20) {
    folders.push_back(folders.back() + OLESTR("\\a folder name of some length"));
    ASSERT_TRUE(CreateDirectoryW(folders.back().c_str(), nullptr)) << GetLastError();
  }
  const WideString copy = folders.back() + OLESTR("\\velmora.dll");
  ASSERT_TRUE(CopyFileW(DllPath().c_str(), copy.c_str(), FALSE)) << GetLastError();
  HMODULE module = LoadLibraryW(copy.c_str());
  ASSERT_NE(nullptr, module) << GetLastError();
  using Export = HRESULT(STDAPICALLTYPE*)();
  // Both exports must fail with the file-name-too-long HRESULT and leave the registry empty. Each
  // is checked separately under a trace that names it.
  for (const char* name : {"DllRegisterServer", "DllUnregisterServer"}) {
    SCOPED_TRACE(name);
    const Export function = reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    ASSERT_NE(nullptr, function);
    EXPECT_HR(HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE), function());
    EXPECT_TRUE(NothingRegistered());
  }
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(DeleteFileW(copy.c_str()));
  // Removed deepest first because RemoveDirectoryW only removes an empty folder. Index 0 is the
  // temporary folder itself, which is left to TempDir.
  for (size_t i = folders.size() - 1; i > 0; --i) EXPECT_TRUE(RemoveDirectoryW(folders[i].c_str()));
}

}  // namespace
}  // namespace velmora_test
