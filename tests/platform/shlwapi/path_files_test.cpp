// PathFileExistsW and PathIsDirectoryW on a folder the test makes: names are
// found whatever their case.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlwapi.h>

#include <vector>

#include "tests/platform/support/sample_tree.h"

namespace velmora_test {
namespace {

// One row of the table: a path below the sample tree's temporary folder, whether it should exist,
// and whether it should be a folder; every row with folder true also has exists true.
struct ExistsCase {
  const WCHAR* name;  // below the temporary folder
  bool exists;
  bool folder;
};

void PrintTo(const ExistsCase& c, std::ostream* os) { PrintPathTo(c.name, os); }

class ExistsTest : public SampleTreeTest, public testing::WithParamInterface<ExistsCase> {};

// Both calls get the same full path, so a row checks that the name is found and that its kind is
// right, whatever letters it is written in.
TEST_P(ExistsTest, FileExistsAndIsDirectoryIgnoreCase) {
  const WideString path = m_dir.PathOf(GetParam().name);
  EXPECT_EQ(GetParam().exists, PathFileExistsW(path.c_str()) != FALSE);
  // PathIsDirectoryW returns FILE_ATTRIBUTE_DIRECTORY for a folder.
  EXPECT_EQ(GetParam().folder ? static_cast<BOOL>(FILE_ATTRIBUTE_DIRECTORY) : FALSE, PathIsDirectoryW(path.c_str()));
}

// Rows that differ only in case must all give the same answer; "SubDir\\Doc.Txt\\inside" expects
// nothing to be found when a path goes on below a file, and "nosuch\\doc.txt" expects nothing
// below a missing folder.
INSTANTIATE_TEST_SUITE_P(Table, ExistsTest,
                         testing::Values(ExistsCase{OLESTR("VelTool.EXE"), true, false},
                                         ExistsCase{OLESTR("veltool.exe"), true, false},
                                         ExistsCase{OLESTR("SUBDIR"), true, true},
                                         ExistsCase{OLESTR("subdir\\DOC.TXT"), true, false},
                                         ExistsCase{OLESTR("Long Folder Name"), true, true},
                                         ExistsCase{OLESTR("SubDir\\Doc.Txt"), true, false},
                                         ExistsCase{OLESTR("SubDir\\doc.txt"), true, false},
                                         ExistsCase{OLESTR("subdir\\Doc.Txt"), true, false},
                                         ExistsCase{OLESTR("SubDir\\nosuch.txt"), false, false},
                                         ExistsCase{OLESTR("SubDir\\Doc.Txt\\inside"), false, false},
                                         ExistsCase{OLESTR("nosuch"), false, false},
                                         ExistsCase{OLESTR("nosuch\\doc.txt"), false, false}));

// A folder whose entries fill several reads of the directory: every entry is
// found under another letter case, wherever in the listing it comes.
TEST(PathFileExistsCrowdedFolder, EveryEntryIsFoundWhateverItsCase) {
  TempDir dir;
  ASSERT_TRUE(dir.IsValid());
  // The padding makes each name 55 characters ("Entry", three digits, 47 of padding), so that 300
  // of them fill more than one read of the directory.
  const WideString padding = OLESTR("-a-name-long-enough-to-fill-the-listing-quickly");
  std::vector<WideString> names;
  for (int i = 0; i < 300; ++i) {
    WideString name = OLESTR("Entry");
    // Digits from 100 down to 1 give three zero-padded places: for i = 42 they are 42/100%10 = 0,
    // 42/10%10 = 4 and 42%10 = 2, so the name starts "Entry042".
    for (int digit = 100; digit > 0; digit /= 10) name += static_cast<WCHAR>(OLESTR('0') + i / digit % 10);
    name += padding;
    ASSERT_FALSE(dir.MakeFile(name.c_str()).empty());
    names.push_back(name);
  }
  for (const WideString& name : names) {
    // Only ASCII a to z are raised, so "Entry042-a-name..." becomes "ENTRY042-A-NAME...", a
    // spelling that matches no entry exactly.
    WideString upper = name;
    for (WCHAR& c : upper) {
      if (c >= OLESTR('a') && c <= OLESTR('z')) c = static_cast<WCHAR>(c - OLESTR('a') + OLESTR('A'));
    }
    // The pointer difference gives the entry's index for the failure message.
    EXPECT_TRUE(PathFileExistsW(dir.PathOf(upper.c_str()).c_str())) << "entry " << &name - &names[0];
  }
  // Entries run from 000 to 299, so 300 is a near name that a case-blind match must still reject.
  EXPECT_FALSE(PathFileExistsW(dir.PathOf(OLESTR("ENTRY300-A-NAME-LONG-ENOUGH-TO-FILL-THE-LISTING-QUICKLY")).c_str()));
}

// A null path and an empty path both count as nothing there.
TEST(PathFileExistsNullInput, NothingExists) {
  EXPECT_FALSE(PathFileExistsW(nullptr));
  EXPECT_FALSE(PathIsDirectoryW(nullptr));
  EXPECT_FALSE(PathFileExistsW(OLESTR("")));
}

}  // namespace
}  // namespace velmora_test
