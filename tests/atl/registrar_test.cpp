// The registrar against the registry: what a script writes and removes, the
// replacement map, and the scripts it refuses without writing anything.
#include <gtest/gtest.h>

#include <windows.h>

#include <atlregistrar.h>

#include "tests/support/hresult.h"
#include "tests/support/registry_view.h"

namespace velmora_test {
namespace {

// The result every malformed script is expected to give, for register and unregister alike.
const HRESULT kRefused = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Every script below works under HKCU\Software\VelmoraRegistrarTest.
class RegistrarTest : public testing::Test {
 protected:
  RegistrarTest() : scratch_(OLESTR("VelmoraRegistrarTest")) {}

  WideString Read(const WCHAR* relative, const WCHAR* name = nullptr) {
    WideString text;
    return ReadString(HKEY_CURRENT_USER, scratch_.PathOf(relative).c_str(), name, &text) ? text : OLESTR("<none>");
  }
  bool Exists(const WCHAR* relative) { return KeyExists(HKEY_CURRENT_USER, scratch_.PathOf(relative).c_str()); }

  ScratchKey scratch_;
  // A fresh registrar for each test, so replacements added in one test do not reach another.
  ATL::CRegObject registrar_;
};

// Covers default and named values, a quoted name with a doubled quote, a braced name, a
// replacement variable, and numbers in hex and decimal; only the two outer keys are NoRemove.
const WCHAR kTree[] = OLESTR(
    "HKCU\n"
    "{\n"
    "  NoRemove Software\n"
    "  {\n"
    "    NoRemove VelmoraRegistrarTest = s 'kept'\n"
    "    {\n"
    "      val Marker = s 'listed'\n"
    "      Product.1 = s 'Product Class'\n"
    "      {\n"
    "        CLSID = s '{01234567-89AB-CDEF-0123-456789ABCDEF}'\n"
    "      }\n"
    "      'Quoted Name' = s 'it''s'\n"
    "      {01234567-89AB-CDEF-0123-456789ABCDEF} = s 'Braced'\n"
    "      {\n"
    "        InprocServer32 = s '%RELATIVE_PATH%'\n"
    "        {\n"
    "          val ThreadingModel = s 'Apartment'\n"
    "          val Count = d '0x10'\n"
    "          val Largest = d '4294967295'\n"
    "        }\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "}\n");

TEST_F(RegistrarTest, RegistersTheTreeWithItsValues) {
  // The replacement must be added before StringRegister, or %RELATIVE_PATH% would be an unknown
  // variable and the script would be refused.
  ASSERT_HR(S_OK, registrar_.AddReplacement(OLESTR("RELATIVE_PATH"), OLESTR("velmora.dll")));
  ASSERT_HR(S_OK, registrar_.StringRegister(kTree));

  EXPECT_EQ(WideString(OLESTR("kept")), Read(OLESTR("")));
  EXPECT_EQ(WideString(OLESTR("listed")), Read(OLESTR(""), OLESTR("Marker")));
  EXPECT_EQ(WideString(OLESTR("Product Class")), Read(OLESTR("Product.1")));
  EXPECT_EQ(WideString(OLESTR("{01234567-89AB-CDEF-0123-456789ABCDEF}")), Read(OLESTR("Product.1\\CLSID")));
  // The doubled quote in 'it''s' is stored as a single quote.
  EXPECT_EQ(WideString(OLESTR("it's")), Read(OLESTR("Quoted Name")));
  const WCHAR server[] = OLESTR("{01234567-89AB-CDEF-0123-456789ABCDEF}\\InprocServer32");
  EXPECT_EQ(WideString(OLESTR("velmora.dll")), Read(server));
  EXPECT_EQ(WideString(OLESTR("Apartment")), Read(server, OLESTR("ThreadingModel")));
  DWORD count = 0;
  EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, scratch_.PathOf(server).c_str(), OLESTR("Count"), &count));
  // d '0x10' is read as hex: 16.
  EXPECT_EQ(16u, count);
  // The largest number of 32 bits is one.
  EXPECT_TRUE(ReadDword(HKEY_CURRENT_USER, scratch_.PathOf(server).c_str(), OLESTR("Largest"), &count));
  // 4294967295 (0xFFFFFFFF) is accepted, while 4294967296 is refused among the scripts below.
  EXPECT_EQ(0xFFFFFFFFu, count);
}

TEST_F(RegistrarTest, UnregisteringKeepsNoRemoveKeysAndWhatTheScriptDoesNotName) {
  ASSERT_HR(S_OK, registrar_.AddReplacement(OLESTR("RELATIVE_PATH"), OLESTR("velmora.dll")));
  ASSERT_HR(S_OK, registrar_.StringRegister(kTree));
  // Something of someone else's beside and below the script's keys.
  ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CURRENT_USER, scratch_.PathOf(OLESTR("Other")).c_str(), nullptr,
                                       OLESTR("theirs")));
  ASSERT_EQ(ERROR_SUCCESS, WriteString(HKEY_CURRENT_USER, scratch_.PathOf(OLESTR("Product.1\\Extra")).c_str(),
                                       nullptr, OLESTR("below")));

  ASSERT_HR(S_OK, registrar_.StringUnregister(kTree));

  // The NoRemove key stays with its default value; its listed value goes.
  EXPECT_TRUE(Exists(OLESTR("")));
  EXPECT_EQ(WideString(OLESTR("kept")), Read(OLESTR("")));
  // REG_NONE from ValueType is taken here as the value being gone.
  EXPECT_EQ(static_cast<DWORD>(REG_NONE), ValueType(HKEY_CURRENT_USER, scratch_.Path().c_str(), OLESTR("Marker")));
  // Every other key of the script goes with all it holds.
  EXPECT_FALSE(Exists(OLESTR("Product.1")));
  EXPECT_FALSE(Exists(OLESTR("Quoted Name")));
  EXPECT_FALSE(Exists(OLESTR("{01234567-89AB-CDEF-0123-456789ABCDEF}")));
  EXPECT_EQ(WideString(OLESTR("theirs")), Read(OLESTR("Other")));

  // Nothing left to remove is no failure.
  EXPECT_HR(S_OK, registrar_.StringUnregister(kTree));
}

TEST_F(RegistrarTest, ReplacementsAreLiteralAndCaseInsensitive) {
  // A quote in a file name must not end the quoted text it lands in.
  ASSERT_HR(S_OK, registrar_.AddReplacement(OLESTR("Relative_Path"), OLESTR("o'brien } { = s 'x'.dll")));
  const WCHAR script[] = OLESTR(
      "HKCU { NoRemove Software { VelmoraRegistrarTest { Server = s '%RELATIVE_PATH%' "
      "Percent = s '100%%' } } }");
  ASSERT_HR(S_OK, registrar_.StringRegister(script));
  EXPECT_EQ(WideString(OLESTR("o'brien } { = s 'x'.dll")), Read(OLESTR("Server")));
  // %% stands for a single percent sign.
  EXPECT_EQ(WideString(OLESTR("100%")), Read(OLESTR("Percent")));
}

TEST_F(RegistrarTest, ALaterReplacementForTheSameNameWins) {
  ASSERT_HR(S_OK, registrar_.AddReplacement(OLESTR("NAME"), OLESTR("first")));
  // NAME and name are the same variable, so the second value replaces the first.
  ASSERT_HR(S_OK, registrar_.AddReplacement(OLESTR("name"), OLESTR("second")));
  ASSERT_HR(S_OK, registrar_.StringRegister(
                      OLESTR("HKCU { NoRemove Software { VelmoraRegistrarTest { Key = s '%NAME%' } } }")));
  EXPECT_EQ(WideString(OLESTR("second")), Read(OLESTR("Key")));
  // A null or empty name is E_INVALIDARG, not the refusal code used for scripts.
  EXPECT_HR(E_INVALIDARG, registrar_.AddReplacement(nullptr, OLESTR("x")));
  EXPECT_HR(E_INVALIDARG, registrar_.AddReplacement(OLESTR(""), OLESTR("x")));
}

struct RefusedScript {
  // Used as the SCOPED_TRACE label, so a failure names the case.
  const char* why;
  const WCHAR* body;  // placed inside "HKCU { NoRemove Software { VelmoraRegistrarTest { ... } } }"
};

// Each is refused before anything is written: the good key in front of the
// fault never appears.
const RefusedScript kRefusedScripts[] = {
    {"unterminated quote", OLESTR("Good = s 'x' Bad = s 'open")},
    {"unknown variable", OLESTR("Good = s 'x' Bad = s '%NOT_IN_MAP%'")},
    {"unknown variable in a key name", OLESTR("Good = s 'x' '%NOT_IN_MAP%' = s 'y'")},
    {"unterminated variable", OLESTR("Good = s 'x' Bad = s '100%'")},
    {"unsupported value type", OLESTR("Good = s 'x' Bad = b '00FF'")},
    {"number that is not one", OLESTR("Good = s 'x' Bad = d 'twelve'")},
    {"number beyond 32 bits", OLESTR("Good = s 'x' Bad = d '4294967296'")},
    {"an x after a digit other than 0", OLESTR("Good = s 'x' Bad = d '1x5'")},
    {"value without quotes", OLESTR("Good = s 'x' Bad = s bare")},
    {"ForceRemove", OLESTR("Good = s 'x' ForceRemove Bad = s 'y'")},
    {"Delete", OLESTR("Good = s 'x' Delete Bad")},
    {"key name with a backslash", OLESTR("Good = s 'x' 'Bad\\Path' = s 'y'")},
    {"empty key name", OLESTR("Good = s 'x' '' = s 'y'")},
    {"named value without data", OLESTR("Good = s 'x' val Bad")},
    {"named value with a brace for its equals", OLESTR("Good = s 'x' val Bad { s 'y'")},
    {"named value with a block", OLESTR("Good = s 'x' val Bad = s 'y' { Sub }")},
    {"equals without a value", OLESTR("Good = s 'x' Bad =")},
};

TEST_F(RegistrarTest, RefusesWhatItDoesNotUnderstandAndWritesNothing) {
  for (const RefusedScript& refused : kRefusedScripts) {
    SCOPED_TRACE(refused.why);
    WideString script = OLESTR("HKCU { NoRemove Software { VelmoraRegistrarTest { ");
    // Each body is wrapped in the same three levels of keys, so the only fault in the script is
    // the one the case names.
    script += refused.body;
    script += OLESTR(" } } }");
    EXPECT_HR(kRefused, registrar_.StringRegister(script.c_str()));
    // The Good key in front of the fault would have created the scratch key, so its absence shows
    // the whole script is checked before any write; this assumes each test starts without that
    // key.
    EXPECT_FALSE(Exists(OLESTR("")));
    // Unregistering the same script is refused the same way.
    EXPECT_HR(kRefused, registrar_.StringUnregister(script.c_str()));
  }
}

TEST_F(RegistrarTest, RefusesBrokenStructure) {
  // Only HKCU is served as a root, so HKEY_USERS is refused like the other broken structures.
  const WCHAR* const scripts[] = {
      OLESTR("HKCU { NoRemove Software { VelmoraRegistrarTest { Good = s 'x' } }"),  // a block left open
      OLESTR("HKCU { NoRemove Software { VelmoraRegistrarTest } } } }"),             // one closed too many
      OLESTR("HKEY_USERS { Good }"),                                                 // a root not served
      OLESTR("Software { Good }"),                                                   // no root
      OLESTR("HKCU Good"),                                                           // a root without a block
  };
  for (const WCHAR* script : scripts) {
    EXPECT_HR(kRefused, registrar_.StringRegister(script));
  }
  EXPECT_FALSE(Exists(OLESTR("")));
  // A null script is E_INVALIDARG, not the refusal code.
  EXPECT_HR(E_INVALIDARG, registrar_.StringRegister(nullptr));
}

TEST_F(RegistrarTest, KeywordsAndRootNamesInAnyCase) {
  // Lower and mixed case are accepted for the root name, for NoRemove, for val and for the s type.
  const WCHAR script[] = OLESTR(
      "hkey_current_user { noremove Software { norEMOVE VelmoraRegistrarTest { VAL v = S 'x' } } }");
  ASSERT_HR(S_OK, registrar_.StringRegister(script));
  EXPECT_EQ(WideString(OLESTR("x")), Read(OLESTR(""), OLESTR("v")));
  // The mixed-case NoRemove is honoured: the key survives unregistering, and only its value v
  // goes.
  ASSERT_HR(S_OK, registrar_.StringUnregister(script));
  EXPECT_TRUE(Exists(OLESTR("")));
  EXPECT_EQ(static_cast<DWORD>(REG_NONE), ValueType(HKEY_CURRENT_USER, scratch_.Path().c_str(), OLESTR("v")));
}

TEST_F(RegistrarTest, AnEmptyScriptDoesNothing) {
  EXPECT_HR(S_OK, registrar_.StringRegister(OLESTR("")));
  EXPECT_HR(S_OK, registrar_.StringRegister(OLESTR("  \r\n\t ")));
  // A root with an empty block writes nothing and is no failure.
  EXPECT_HR(S_OK, registrar_.StringRegister(OLESTR("HKCU { }")));
}

}  // namespace
}  // namespace velmora_test
