// The counted registration over the registry: the "RefCount" rule, the bare
// module name, the class key lookup, and the class's registration script run
// with its counter, as registering and unregistering a DLL runs them.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include <atlregkey.h>

#include "module/class_registration.h"
#include "module/registration_counts.h"
#include "tests/support/hresult.h"
#include "tests/support/registry_view.h"

#ifndef _WIN32
#include <velmora_platform/platform_testing.h>
#endif

namespace velmora_test {
namespace {

// Drives the counted registration helpers against the live registry. A table of start states
// checks how AdjustRefCount moves, keeps or removes the RefCount value. Two tests check the bare
// module name. A fixture runs the DLL's own registration script, retargeted to a test class,
// through UpdateClassRegistration. The fixture's callback hands the replacement map to an ATL
// registrar and counts script runs, so a test can tell whether a call reached the script. Each
// fixture test starts and ends with the test class and both ProgIDs removed, and one test compares
// registry snapshots around a second registration that fails part way.
const WCHAR kRefCount[] = OLESTR("RefCount");

// One start state of the counter, the direction to move it, and what AdjustRefCount must return
// and leave stored afterwards.
struct CountCase {
  const char* what;
  DWORD startType;  // REG_NONE: no value
  DWORD startValue;
  BOOL increment;
  DWORD expectedCount;
  DWORD expectedType;  // REG_NONE: the value is gone
  DWORD expectedValue;
};

// The edge rows: 1 going down deletes the value and returns 0. A stored DWORD 0 going down stays a
// DWORD 0. A value of another type reads as 0, so going up replaces it with DWORD 1, while going
// down leaves it as it was. 0xFFFFFFFF going up stays 0xFFFFFFFF and does not wrap to 0.
const CountCase kCountCases[] = {
    {"first registration", REG_NONE, 0, TRUE, 1, REG_DWORD, 1},
    {"one more", REG_DWORD, 3, TRUE, 4, REG_DWORD, 4},
    {"one less", REG_DWORD, 3, FALSE, 2, REG_DWORD, 2},
    {"the last", REG_DWORD, 1, FALSE, 0, REG_NONE, 0},
    {"none to take", REG_NONE, 0, FALSE, 0, REG_NONE, 0},
    {"zero stored, down", REG_DWORD, 0, FALSE, 0, REG_DWORD, 0},
    {"a string counts as 0, up", REG_SZ, 0, TRUE, 1, REG_DWORD, 1},
    {"a string counts as 0, down", REG_SZ, 0, FALSE, 0, REG_SZ, 0},
    {"binary counts as 0, up", REG_BINARY, 7, TRUE, 1, REG_DWORD, 1},
    {"at the limit, up", REG_DWORD, 0xFFFFFFFF, TRUE, 0xFFFFFFFF, REG_DWORD, 0xFFFFFFFF},
};

TEST(AdjustRefCount, CountsAsTheRuleSays) {
  // All cases share one scratch key, so each pass first clears the counter the case before left.
  ScratchKey scratch(OLESTR("VelmoraRefCountTest"));
  for (const CountCase& c : kCountCases) {
    SCOPED_TRACE(c.what);
    DeleteValue(HKEY_CURRENT_USER, scratch.Path().c_str(), kRefCount);
    // A neighbouring value is rewritten on every pass and checked at the end.
    ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CURRENT_USER, scratch.Path().c_str(), OLESTR("Other"), OLESTR("x")));
    // A string start always stores "5", yet the table expects it to count as 0, so a string
    // counter's text is never read as a number.
    if (c.startType == REG_SZ) {
      ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CURRENT_USER, scratch.Path().c_str(), kRefCount, OLESTR("5")));
    } else if (c.startType != REG_NONE) {
      ASSERT_EQ(ERROR_SUCCESS, WriteValue(HKEY_CURRENT_USER, scratch.Path().c_str(), kRefCount, c.startType,
                                          &c.startValue, sizeof c.startValue));
    }
    ATL::CRegKey key;
    ASSERT_EQ(ERROR_SUCCESS,
              RegOpenKeyExW(HKEY_CURRENT_USER, scratch.Path().c_str(), 0, KEY_ALL_ACCESS, key.Receive()));
    // The return value is the new count. The stored type is checked separately, because a count of
    // 0 can mean the value was removed, kept as DWORD 0, or left as a string.
    EXPECT_EQ(c.expectedCount, AdjustRefCount(key, c.increment));
    EXPECT_EQ(c.expectedType, ValueType(HKEY_CURRENT_USER, scratch.Path().c_str(), kRefCount));
    DWORD stored = 0;
    // Only a DWORD left behind has a number to compare; the other outcomes are settled by the type
    // check alone.
    if (c.expectedType == REG_DWORD) {
      EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, scratch.Path().c_str(), kRefCount, &stored));
      EXPECT_EQ(c.expectedValue, stored);
    }
    // Only the counter is touched.
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), ValueType(HKEY_CURRENT_USER, scratch.Path().c_str(), OLESTR("Other")));
  }
}

TEST(GetModuleFileNameOnly, IsTheFileNameWithoutItsFolder) {
  // A null module handle names the running executable, and its path after the last backslash is
  // the expected bare name.
  WCHAR full[MAX_PATH + 1] = {};
  ASSERT_NE(0u, GetModuleFileNameW(nullptr, full, MAX_PATH));
  const WCHAR* last = wcsrchr(full, '\\');
  ASSERT_NE(nullptr, last);
  WCHAR name[kModuleNameChars];
  // Filling the buffer with 'x' makes a missing terminator or a leftover character show in the
  // comparison.
  for (WCHAR& c : name) c = 'x';
  EXPECT_HR(S_OK, GetModuleFileNameOnly(nullptr, name));
  EXPECT_EQ(WideString(last + 1), WideString(name));
}

TEST(GetModuleFileNameOnly, IsEmptyForAModuleThatIsNotThere) {
  WCHAR name[kModuleNameChars];
  for (WCHAR& c : name) c = 'x';
  // An address no module is loaded at.
  EXPECT_TRUE(FAILED(GetModuleFileNameOnly(reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(0x10)), name)));
  // On failure the buffer must come back as an empty string rather than keep the fill.
  EXPECT_EQ(WideString(), WideString(name));
}

// A class of the tests' own, so that these cases never meet the add-in's
// real registration (which the Wine suites write at the same time).
const CLSID kTestClsid = {0x3c5e9d41, 0x7a2b, 0x4f60, {0x8e, 0x13, 0x5b, 0x2d, 0x90, 0x71, 0xc4, 0xa8}};
const WCHAR kTestClsidText[] = OLESTR("{3C5E9D41-7A2B-4F60-8E13-5B2D9071C4A8}");
const WCHAR kRealClsidText[] = OLESTR("{76B0CBB2-5A0B-4842-8F0B-3A72233726FB}");
const WCHAR kTestProgId[] = OLESTR("Kestrix.VelmoraCountTest");

WideString Widen(const std::string& text) {
  WideString wide;
  // Each byte becomes the WCHAR of the same value, so the script file is taken as single-byte
  // text.
  for (char c : text) wide += static_cast<WCHAR>(static_cast<unsigned char>(c));
  return wide;
}

void ReplaceAll(WideString* text, const WideString& from, const WideString& to) {
  // The search resumes just past the inserted text, so a replacement that contains the searched
  // text is not replaced again. For example, "Obj" becoming "Obj.X" continues after ".X".
  for (size_t at = text->find(from); at != WideString::npos; at = text->find(from, at + to.size())) {
    text->replace(at, from.size(), to);
  }
}

// The DLL's own registration script, with the tests' class and ProgIDs.
WideString TestScript() {
  // The file is read in binary, so its line ends reach the registrar unchanged. A file that cannot
  // be opened fails the expectation and yields an empty script.
  std::ifstream file(VELMORA_REGISTRATION_SCRIPT, std::ios::binary);
  EXPECT_TRUE(file.good()) << VELMORA_REGISTRATION_SCRIPT;
  WideString script = Widen(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()));
  ReplaceAll(&script, kRealClsidText, kTestClsidText);
  // The name is replaced as a substring, so any longer name that begins with it keeps its own
  // suffix.
  ReplaceAll(&script, OLESTR("Kestrix.VelmoraObj"), kTestProgId);
  return script;
}

class ClassRegistrationTest : public testing::Test {
 protected:
  // serverKey_ is built from classKey_, which works only because classKey_ is declared first among
  // the members.
  ClassRegistrationTest()
      : script_(TestScript()),
        classKey_(WideString(OLESTR("CLSID\\")) + kTestClsidText),
        serverKey_(classKey_ + OLESTR("\\InprocServer32")) {}
  void SetUp() override { RemoveAll(); }
  void TearDown() override { RemoveAll(); }

  // Results are ignored because any of the three trees may be absent. Running this in SetUp as
  // well clears whatever an aborted earlier run left.
  void RemoveAll() {
    (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey_.c_str());  // may be missing
    (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, kTestProgId);
    (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, (WideString(kTestProgId) + OLESTR(".1")).c_str());
  }

  // Passes the module name and the test class to UpdateClassRegistration. The lambda stands in for
  // the DLL's script runner: it counts the run, loads the given replacements into a fresh
  // registrar, and registers or unregisters the script as asked.
  HRESULT Update(BOOL bRegister) {
    return UpdateClassRegistration(bRegister, kTestClsid, OLESTR("velmora.dll"),
                                   [this](BOOL bScriptRegister, const ATL::ATL_REGMAP_ENTRY* map) {
                                     ++scriptRuns_;
                                     ATL::CRegObject registrar;
                                     // The map ends at the entry whose szKey is null.
                                     for (; map->szKey; ++map) {
                                       EXPECT_HR(S_OK, registrar.AddReplacement(map->szKey, map->szData));
                                     }
                                     return bScriptRegister ? registrar.StringRegister(script_.c_str())
                                                            : registrar.StringUnregister(script_.c_str());
                                   });
  }

  // A counter that is missing or not a DWORD reads as 0.
  DWORD Count() {
    DWORD count = 0;
    return ReadDword(HKEY_CLASSES_ROOT, serverKey_.c_str(), kRefCount, &count) ? count : 0;
  }
  bool Registered() {
    return KeyExists(HKEY_CLASSES_ROOT, classKey_.c_str()) && KeyExists(HKEY_CLASSES_ROOT, kTestProgId) &&
           KeyExists(HKEY_CLASSES_ROOT, (WideString(kTestProgId) + OLESTR(".1")).c_str());
  }
  // This is not the same as !Registered(): it needs all three keys gone, while !Registered()
  // already holds once any one of them is missing.
  bool NoneLeft() {
    return !KeyExists(HKEY_CLASSES_ROOT, classKey_.c_str()) && !KeyExists(HKEY_CLASSES_ROOT, kTestProgId) &&
           !KeyExists(HKEY_CLASSES_ROOT, (WideString(kTestProgId) + OLESTR(".1")).c_str());
  }

  // Every entry one registration writes, with its type and data, as text.
  std::string Snapshot() {
    const WideString progId(kTestProgId);
    // Every key and value a registration is expected to write, including the counter under the
    // server key.
    const struct {
      WideString key;
      const WCHAR* name;
    } entries[] = {
        {classKey_, nullptr},
        {classKey_ + OLESTR("\\ProgID"), nullptr},
        {classKey_ + OLESTR("\\VersionIndependentProgID"), nullptr},
        {classKey_ + OLESTR("\\TypeLib"), nullptr},
        {serverKey_, nullptr},
        {serverKey_, OLESTR("ThreadingModel")},
        {serverKey_, kRefCount},
        {progId, nullptr},
        {progId + OLESTR("\\CLSID"), nullptr},
        {progId + OLESTR("\\CurVer"), nullptr},
        {progId + OLESTR(".1"), nullptr},
        {progId + OLESTR(".1\\CLSID"), nullptr},
    };
    std::string text;
    for (const auto& entry : entries) {
      // Names are narrowed character by character, which keeps them intact only for single-byte
      // characters.
      for (WCHAR c : entry.key) text += static_cast<char>(c);
      text += KeyExists(HKEY_CLASSES_ROOT, entry.key.c_str()) ? " [key] " : " [no key] ";
      if (entry.name) {
        for (const WCHAR* c = entry.name; *c; ++c) text += static_cast<char>(*c);
      }
      WideString value;
      DWORD number = 0;
      // A string is tried first, then a DWORD, so a counter that changed type or vanished produces
      // a different line.
      if (ReadString(HKEY_CLASSES_ROOT, entry.key.c_str(), entry.name, &value)) {
        text += " = s '";
        for (WCHAR c : value) text += static_cast<char>(c);
        text += "'";
      } else if (ReadDword(HKEY_CLASSES_ROOT, entry.key.c_str(), entry.name, &number)) {
        text += " = d " + std::to_string(number);
      } else {
        text += " missing";
      }
      text += "\n";
    }
    return text;
  }

  WideString script_;
  WideString classKey_;
  WideString serverKey_;
  // Tests reset this just before the call whose script runs they measure.
  int scriptRuns_ = 0;
};

// Two registrations give a count of 2, and the first unregistration only lowers it to 1 with every
// key kept.
TEST_F(ClassRegistrationTest, EntriesStayUntilTheLastUnregistration) {
  ASSERT_HR(S_OK, Update(TRUE));
  ASSERT_HR(S_OK, Update(TRUE));
  EXPECT_EQ(2u, Count());
  WideString server;
  ASSERT_TRUE(ReadString(HKEY_CLASSES_ROOT, serverKey_.c_str(), nullptr, &server));
  EXPECT_EQ(WideString(OLESTR("velmora.dll")), server);
  WideString model;
  ASSERT_TRUE(ReadString(HKEY_CLASSES_ROOT, serverKey_.c_str(), OLESTR("ThreadingModel"), &model));
  EXPECT_EQ(WideString(OLESTR("Apartment")), model);

  ASSERT_HR(S_OK, Update(FALSE));
  EXPECT_TRUE(Registered());
  EXPECT_EQ(1u, Count());
  // The count is reset so only the last unregistration is measured. Exactly one run shows the
  // script runs once the count drops to 0.
  scriptRuns_ = 0;
  ASSERT_HR(S_OK, Update(FALSE));
  EXPECT_EQ(1, scriptRuns_);
  EXPECT_TRUE(NoneLeft());
  // The CLSID key itself is never the script's to remove.
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, OLESTR("CLSID")));
}

TEST_F(ClassRegistrationTest, ACounterOfAnotherTypeCountsAsZero) {
  ASSERT_HR(S_OK, Update(TRUE));
  // The string "5" counts as 0, so the next registration stores DWORD 1, not 6 or 2.
  ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CLASSES_ROOT, serverKey_.c_str(), kRefCount, OLESTR("5")));
  ASSERT_HR(S_OK, Update(TRUE));
  EXPECT_EQ(static_cast<DWORD>(REG_DWORD), ValueType(HKEY_CLASSES_ROOT, serverKey_.c_str(), kRefCount));
  EXPECT_EQ(1u, Count());

  // Unregistering from a string counter reads 0, so the script runs and removes everything.
  ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CLASSES_ROOT, serverKey_.c_str(), kRefCount, OLESTR("5")));
  ASSERT_HR(S_OK, Update(FALSE));
  EXPECT_TRUE(NoneLeft());
}

// Keys written straight by a registrar carry no counter. A missing counter counts as 0, so the
// first unregistration removes them all. RELATIVE_PATH is supplied by hand because no replacement
// map comes from UpdateClassRegistration here.
TEST_F(ClassRegistrationTest, ARegistrationWithoutCountersGoesWithTheFirstUnregistration) {
  ATL::CRegObject registrar;
  ASSERT_HR(S_OK, registrar.AddReplacement(OLESTR("RELATIVE_PATH"), OLESTR("velmora.dll")));
  ASSERT_HR(S_OK, registrar.StringRegister(script_.c_str()));
  ASSERT_TRUE(Registered());
  ASSERT_HR(S_OK, Update(FALSE));
  EXPECT_TRUE(NoneLeft());
}

TEST_F(ClassRegistrationTest, AMissingServerKeyFailsAndChangesNothing) {
  ASSERT_HR(S_OK, Update(TRUE));
  // With InprocServer32 deleted there is no key to hold the counter.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTreeW(HKEY_CLASSES_ROOT, serverKey_.c_str()));
  scriptRuns_ = 0;
  // The failure comes before the script is reached, and the class and ProgID keys stay.
  EXPECT_HR(E_FAIL, Update(FALSE));
  EXPECT_EQ(0, scriptRuns_);
  EXPECT_TRUE(Registered());
}

TEST_F(ClassRegistrationTest, AFailedScriptIsReturnedAndNotCounted) {
  // The callback's result is returned unchanged. NoneLeft shows no counter survives either, since
  // InprocServer32 lies under the class key.
  const HRESULT hr = UpdateClassRegistration(TRUE, kTestClsid, OLESTR("velmora.dll"),
                                             [](BOOL, const ATL::ATL_REGMAP_ENTRY*) { return E_ACCESSDENIED; });
  EXPECT_HR(E_ACCESSDENIED, hr);
  EXPECT_TRUE(NoneLeft());
}

#ifndef _WIN32
// Every registry call of a second registration failed in turn: whatever
// failed, a registration that reports failure has left the first one's
// keys, values and count exactly as they were.
TEST_F(ClassRegistrationTest, ASecondRegistrationThatFailsPartWayLeavesTheFirstAsItWas) {
  bool sawFailure = false;
  // Pass n makes the n-th registry call of the second registration fail, starting again from a
  // fresh first registration each time.
  for (ULONG n = 0;; ++n) {
    SCOPED_TRACE(testing::Message() << "registry call " << n << " of the second registration failed");
    RemoveAll();
    ASSERT_HR(S_OK, Update(TRUE));
    const std::string first = Snapshot();
    platform_testing::StartCountingCalls();
    platform_testing::PlanCallFault(n, platform_testing::CallFault{});
    const HRESULT hr = Update(TRUE);
    const bool met = platform_testing::CallFaultMet();
    platform_testing::StopCountingCalls();
    // Once n passes the last call the second registration makes, the fault is never met. That run
    // must succeed, and it ends the loop.
    if (!met) {
      EXPECT_HR(S_OK, hr);
      break;
    }
    // A fault that the code absorbs and still reports as success is not compared against the
    // snapshot.
    if (FAILED(hr)) {
      sawFailure = true;
      EXPECT_EQ(first, Snapshot());
    }
  }
  // Guards against the loop passing only because no fault ever surfaced.
  EXPECT_TRUE(sawFailure) << "no faulted call made the registration fail";
}
#endif

TEST(OpenClsidSubKey, OpensOnlyAKeyThatIsThere) {
  // Neither the subkey nor the class key exists yet, so both calls return null.
  EXPECT_EQ(nullptr, OpenClsidSubKey(kTestClsid, OLESTR("InprocServer32")));
  EXPECT_EQ(nullptr, OpenClsidSubKey(kTestClsid, nullptr));
  const WideString path = WideString(OLESTR("CLSID\\")) + kTestClsidText + OLESTR("\\InprocServer32");
  ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CLASSES_ROOT, path.c_str(), nullptr, OLESTR("x.dll")));
  ATL::CRegKey key(OpenClsidSubKey(kTestClsid, OLESTR("InprocServer32")));
  EXPECT_FALSE(!key);
  // Full access: the counter can be written through it.
  EXPECT_EQ(1u, AdjustRefCount(key, TRUE));
  // A name that would not fit the key's name is not opened, even when the
  // key is there: "CLSID\{clsid}\name" takes 255 characters at most, the
  // terminator the 256th.
  const WideString tooLong(300, 'a');
  EXPECT_EQ(nullptr, OpenClsidSubKey(kTestClsid, tooLong.c_str()));
  // 255 minus 6 for "CLSID\", 38 for the braced class text and 1 for the backslash leaves 210
  // characters. That makes the full path 255 long, and one more character makes it 256.
  const WideString fits(255 - 6 - 38 - 1, 'b');
  const WideString over = fits + OLESTR("c");
  for (const WideString* name : {&fits, &over}) {
    const WideString below = WideString(OLESTR("CLSID\\")) + kTestClsidText + OLESTR("\\") + *name;
    // Both keys are really created, so refusing the longer one comes from the length check, not
    // from a missing key.
    ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CLASSES_ROOT, below.c_str(), nullptr, OLESTR("x")));
  }
  ATL::CRegKey fitting(OpenClsidSubKey(kTestClsid, fits.c_str()));
  EXPECT_FALSE(!fitting) << "a name of 255 characters fits";
  EXPECT_EQ(nullptr, OpenClsidSubKey(kTestClsid, over.c_str())) << "a name of 256 characters does not";
  // The handles are closed before their tree is deleted.
  fitting.Close();
  key.Close();
  (void)RegDeleteTreeW(HKEY_CLASSES_ROOT, (WideString(OLESTR("CLSID\\")) + kTestClsidText).c_str());
}

}  // namespace
}  // namespace velmora_test
