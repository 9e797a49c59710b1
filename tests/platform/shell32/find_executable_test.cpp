// FindExecutableW against a folder, files and a file type the test makes.
// What the function returns for each kind of input was checked under Wine;
// the Linux layer gives the same.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <memory>

#include "tests/platform/support/test_registrations.h"
#include "tests/support/current_folder.h"
#include "tests/support/temp_dir.h"

namespace velmora_test {
namespace {

// Expand replaces this mark with the temporary folder's path. The tables use it inside file and
// program names and also alone as the directory argument.
const WCHAR kDirMark[] = OLESTR("{dir}");

// Success is any value above 32; the real function returns 33.
enum class Outcome { Found, FileNotFound, NoAssociation };

// Maps the HINSTANCE result onto the three outcomes the tables expect. Any other value marks the
// test failed through ADD_FAILURE but lets it continue. FileNotFound is then just a value to
// return.
Outcome OutcomeOf(HINSTANCE result) {
  const INT_PTR value = reinterpret_cast<INT_PTR>(result);
  if (value > 32) return Outcome::Found;
  if (value == SE_ERR_FNF) return Outcome::FileNotFound;
  if (value == SE_ERR_NOASSOC) return Outcome::NoAssociation;
  ADD_FAILURE() << "unexpected FindExecutableW result " << value;
  return Outcome::FileNotFound;
}

class FindExecutableTest : public testing::Test {
 protected:
  // Files with .vlmtest get an association and .vlmnone gets none. The other.* files cover the
  // extensions run as programs. Docs is a folder, with a document inside for relative lookups.
  void SetUp() override {
    ASSERT_TRUE(m_dir.IsValid());
    for (const WCHAR* name : {OLESTR("VelmoraTool.EXE"), OLESTR("report.vlmtest"), OLESTR("a b.vlmtest"),
                              OLESTR("x.vlmnone"), OLESTR("other.bat"), OLESTR("other.cmd"), OLESTR("other.com"),
                              OLESTR("other.pif")}) {
      ASSERT_FALSE(m_dir.MakeFile(name).empty());
    }
    ASSERT_FALSE(m_dir.MakeFolder(OLESTR("Docs")).empty());
    ASSERT_FALSE(m_dir.MakeFile(OLESTR("Docs\\inner.vlmtest")).empty());
    // The association is kept in a unique_ptr so that single tests can change or remove its open
    // command through m_association.
    m_association.reset(new TestAssociation(OLESTR(".vlmtest"), OLESTR("Velmora.TestDoc"),
                                            Expand(OLESTR("\"{dir}\\VelmoraTool.EXE\" \"%1\""))));
    ASSERT_TRUE(m_association->IsValid());
  }

  // The text with {dir} replaced by the temporary folder.
  WideString Expand(const WCHAR* text) const {
    // A null text gives an empty string, and only the first mark is replaced. Example:
    // "{dir}\\report.vlmtest" becomes the folder path followed by "\\report.vlmtest".
    WideString result = text ? text : OLESTR("");
    const size_t at = result.find(kDirMark);
    if (at != WideString::npos) result.replace(at, wcslen(kDirMark), m_dir.Path());
    return result;
  }

  Outcome Find(const WideString& file, const WCHAR* directory, WideString* program) const {
    WCHAR buffer[MAX_PATH];
    // Each character starts as '#'. An expected empty program therefore shows the function wrote a
    // terminating null, not that the buffer was empty already.
    for (WCHAR& c : buffer) c = OLESTR('#');
    const WideString folder = Expand(directory);
    // A null directory is passed through as null rather than as the empty string Expand would
    // give. The tables rely on null meaning that no folder is given.
    const HINSTANCE result = FindExecutableW(file.c_str(), directory ? folder.c_str() : nullptr, buffer);
    *program = buffer;
    return OutcomeOf(result);
  }

  TempDir m_dir;
  std::unique_ptr<TestAssociation> m_association;
};

// file and program are expanded before use. program is the exact text the buffer must hold, empty
// for every failure.
struct FindCase {
  const WCHAR* file;
  const WCHAR* directory;  // null: none passed
  Outcome outcome;
  const WCHAR* program;
};

// googletest uses this to name each case in its output. Only the file is printed, narrowed to
// ASCII with '?' for anything else.
void PrintTo(const FindCase& c, std::ostream* os) {
  for (const WCHAR* p = c.file; *p; ++p) *os << static_cast<char>(*p < 0x80 ? *p : '?');
}

class FindExecutableTableTest : public FindExecutableTest, public testing::WithParamInterface<FindCase> {};

TEST_P(FindExecutableTableTest, FindsTheProgramOrSaysWhyNot) {
  WideString program;
  EXPECT_EQ(GetParam().outcome, Find(Expand(GetParam().file), GetParam().directory, &program));
  EXPECT_EQ(Expand(GetParam().program), program);
}

const WCHAR kTool[] = OLESTR("{dir}\\VelmoraTool.EXE");

// A relative file with kDirMark as directory is resolved in the temporary folder. Matching is
// case-insensitive (REPORT.VLMTEST), and a ".." segment is followed. A folder such as Docs has no
// association even though it exists.
INSTANTIATE_TEST_SUITE_P(
    Documents, FindExecutableTableTest,
    testing::Values(FindCase{OLESTR("{dir}\\report.vlmtest"), nullptr, Outcome::Found, kTool},
                    FindCase{OLESTR("report.vlmtest"), kDirMark, Outcome::Found, kTool},
                    FindCase{OLESTR("REPORT.VLMTEST"), kDirMark, Outcome::Found, kTool},
                    FindCase{OLESTR("{dir}\\a b.vlmtest"), nullptr, Outcome::Found, kTool},
                    FindCase{OLESTR("Docs\\inner.vlmtest"), kDirMark, Outcome::Found, kTool},
                    FindCase{OLESTR("{dir}\\Docs\\..\\report.vlmtest"), nullptr, Outcome::Found, kTool},
                    FindCase{OLESTR("{dir}\\missing.vlmtest"), nullptr, Outcome::FileNotFound, OLESTR("")},
                    // Not in the current directory, and no folder given.
                    FindCase{OLESTR("report.vlmtest"), nullptr, Outcome::FileNotFound, OLESTR("")},
                    FindCase{OLESTR("{dir}\\x.vlmnone"), nullptr, Outcome::NoAssociation, OLESTR("")},
                    FindCase{OLESTR("{dir}\\Docs"), nullptr, Outcome::NoAssociation, OLESTR("")},
                    FindCase{OLESTR("Docs"), kDirMark, Outcome::NoAssociation, OLESTR("")},
                    // A name without extension is looked for as a program.
                    FindCase{OLESTR("My Computer"), nullptr, Outcome::FileNotFound, OLESTR("")},
                    // Leading blanks or quotes are part of the name.
                    FindCase{OLESTR(" {dir}\\report.vlmtest"), nullptr, Outcome::FileNotFound, OLESTR("")},
                    FindCase{OLESTR("\"{dir}\\report.vlmtest\""), nullptr, Outcome::FileNotFound, OLESTR("")}));

// A program is its own executable: its full path, the name as the caller
// spelled it (not as stored on disk).
INSTANTIATE_TEST_SUITE_P(
    Programs, FindExecutableTableTest,
    testing::Values(FindCase{OLESTR("{dir}\\VelmoraTool.EXE"), nullptr, Outcome::Found, kTool},
                    FindCase{OLESTR("velmoratool.exe"), kDirMark, Outcome::Found, OLESTR("{dir}\\velmoratool.exe")},
                    FindCase{OLESTR("VelmoraTool"), kDirMark, Outcome::Found, OLESTR("{dir}\\VelmoraTool.exe")},
                    FindCase{OLESTR("{dir}\\Docs\\..\\VelmoraTool.EXE"), nullptr, Outcome::Found, kTool},
                    FindCase{OLESTR("{dir}/velmoratool.exe"), nullptr, Outcome::Found,
                             OLESTR("{dir}\\velmoratool.exe")},
                    FindCase{OLESTR("other.bat"), kDirMark, Outcome::Found, OLESTR("{dir}\\other.bat")},
                    FindCase{OLESTR("other.cmd"), kDirMark, Outcome::Found, OLESTR("{dir}\\other.cmd")},
                    FindCase{OLESTR("other.com"), kDirMark, Outcome::Found, OLESTR("{dir}\\other.com")},
                    FindCase{OLESTR("other.pif"), kDirMark, Outcome::Found, OLESTR("{dir}\\other.pif")}));

// command replaces the open command of .vlmtest, and program is the exact text expected back for
// report.vlmtest.
struct CommandCase {
  const WCHAR* command;
  const WCHAR* program;
};

void PrintTo(const CommandCase& c, std::ostream* os) {
  for (const WCHAR* p = c.command; *p; ++p) *os << static_cast<char>(*p < 0x80 ? *p : '?');
}

class FindExecutableCommandTest : public FindExecutableTest, public testing::WithParamInterface<CommandCase> {};

TEST_P(FindExecutableCommandTest, ProgramIsTheFirstTokenOfTheCommand) {
  // Only the command varies; the document is always report.vlmtest by full path. Example: the
  // unquoted C:\\No Such\\prog.exe "%1" gives C:\\No, the text up to the first blank.
  ASSERT_TRUE(m_association->SetCommand(Expand(GetParam().command)));
  WideString program;
  EXPECT_EQ(Outcome::Found, Find(Expand(OLESTR("{dir}\\report.vlmtest")), nullptr, &program));
  EXPECT_EQ(Expand(GetParam().program), program);
}

// The program named by the command is neither searched for nor checked.
INSTANTIATE_TEST_SUITE_P(
    Table, FindExecutableCommandTest,
    testing::Values(CommandCase{OLESTR("\"{dir}\\VelmoraTool.EXE\" \"%1\""), kTool},
                    CommandCase{OLESTR("{dir}\\VelmoraTool.EXE %1"), kTool},
                    CommandCase{OLESTR("\"C:\\No Such\\prog.exe\" \"%1\""), OLESTR("C:\\No Such\\prog.exe")},
                    CommandCase{OLESTR("C:\\No Such\\prog.exe \"%1\""), OLESTR("C:\\No")},
                    CommandCase{OLESTR("velmoratool.exe \"%1\""), OLESTR("velmoratool.exe")}));

TEST_F(FindExecutableTest, TypeWithoutOpenCommandHasNoAssociation) {
  // The type stays registered but has no open command, which counts as no association and leaves
  // an empty program.
  m_association->RemoveCommand();
  WideString program;
  EXPECT_EQ(Outcome::NoAssociation, Find(Expand(OLESTR("{dir}\\report.vlmtest")), nullptr, &program));
  EXPECT_EQ(WideString(), program);
}

TEST_F(FindExecutableTest, RelativeNameIsFoundInTheCurrentDirectory) {
  WideString withoutFolder;
  WideString withMissingFolder;
  Outcome first = Outcome::Found;
  Outcome second = Outcome::Found;
  {
    // Results are stored in variables so the checks run after the block, once the current folder
    // change is out of scope.
    const CurrentFolderChange inDir(m_dir.Path());
    ASSERT_TRUE(inDir.Changed());
    first = Find(OLESTR("report.vlmtest"), nullptr, &withoutFolder);
    // The folder given does not exist, and the name is still found in the current folder.
    second = Find(OLESTR("report.vlmtest"), OLESTR("{dir}\\NoSuchFolder"), &withMissingFolder);
  }
  EXPECT_EQ(Outcome::Found, first);
  EXPECT_EQ(Expand(kTool), withoutFolder);
  EXPECT_EQ(Outcome::Found, second);
  EXPECT_EQ(Expand(kTool), withMissingFolder);
}

TEST_F(FindExecutableTest, BareNameIsFoundInThePathFolders) {
  ASSERT_FALSE(m_dir.MakeFolder(OLESTR("Bin")).empty());
  ASSERT_FALSE(m_dir.MakeFile(OLESTR("Bin\\PathTool.exe")).empty());
  ASSERT_FALSE(m_dir.MakeFile(OLESTR("Bin\\onpath.vlmtest")).empty());
  // With prefix alive, Bin is searched for bare names. "PathTool" without extension resolves to
  // the .exe. A document found there still yields its associated program, kTool.
  PathPrefix prefix(m_dir.PathOf(OLESTR("Bin")));
  WideString program;
  EXPECT_EQ(Outcome::Found, Find(OLESTR("PathTool.exe"), nullptr, &program));
  EXPECT_EQ(m_dir.PathOf(OLESTR("Bin\\PathTool.exe")), program);
  EXPECT_EQ(Outcome::Found, Find(OLESTR("PathTool"), nullptr, &program));
  EXPECT_EQ(m_dir.PathOf(OLESTR("Bin\\PathTool.exe")), program);
  EXPECT_EQ(Outcome::Found, Find(OLESTR("onpath.vlmtest"), nullptr, &program));
  EXPECT_EQ(Expand(kTool), program);
  // A name with a folder is not looked for in PATH.
  EXPECT_EQ(Outcome::FileNotFound, Find(OLESTR("Bin\\PathTool.exe"), nullptr, &program));
}

// TestAppPath maps the bare name VelmoraApp.exe to kTool. The lookup ignores case, and a full path
// bypasses the entry and returns the file itself.
TEST_F(FindExecutableTest, BareNameWithAnAppPathsEntryIsThatEntry) {
  ASSERT_FALSE(m_dir.MakeFile(OLESTR("VelmoraApp.exe")).empty());
  TestAppPath entry(OLESTR("VelmoraApp.exe"), Expand(kTool));
  ASSERT_TRUE(entry.IsValid());
  WideString program;
  // The entry wins over the file of that name in the folder given.
  EXPECT_EQ(Outcome::Found, Find(OLESTR("velmoraapp.exe"), kDirMark, &program));
  EXPECT_EQ(Expand(kTool), program);
  // Only the name as written is looked up, and only a bare name.
  EXPECT_EQ(Outcome::FileNotFound, Find(OLESTR("VelmoraApp"), nullptr, &program));
  EXPECT_EQ(Outcome::Found, Find(m_dir.PathOf(OLESTR("VelmoraApp.exe")), nullptr, &program));
  EXPECT_EQ(m_dir.PathOf(OLESTR("VelmoraApp.exe")), program);
}

TEST_F(FindExecutableTest, AppPathsEntryIsReturnedAsStored) {
  // Gone.exe is never made here. Getting the quoted text back unchanged shows the entry is neither
  // checked for a file nor unquoted.
  const WideString stored = OLESTR("\"") + m_dir.PathOf(OLESTR("Gone.exe")) + OLESTR("\"");
  TestAppPath entry(OLESTR("VelmoraApp.exe"), stored);
  ASSERT_TRUE(entry.IsValid());
  WideString program;
  EXPECT_EQ(Outcome::Found, Find(OLESTR("VelmoraApp.exe"), nullptr, &program));
  EXPECT_EQ(stored, program);
}

TEST(FindExecutableArguments, NullFileIsNotFoundAndEmptyFileFindsNothing) {
  // Only buffer[0] is '#'; the aggregate initialiser zeroes the rest. The checks look at the first
  // character alone, and the second call resets it.
  WCHAR buffer[MAX_PATH] = {OLESTR('#')};
  EXPECT_EQ(SE_ERR_FNF, reinterpret_cast<INT_PTR>(FindExecutableW(nullptr, nullptr, buffer)));
  EXPECT_EQ(0, buffer[0]);
  // Undocumented: Wine reports success for an empty name, with an empty
  // program. The layer does the same.
  buffer[0] = OLESTR('#');
  EXPECT_GT(reinterpret_cast<INT_PTR>(FindExecutableW(OLESTR(""), nullptr, buffer)), 32);
  EXPECT_EQ(0, buffer[0]);
}

}  // namespace
}  // namespace velmora_test
