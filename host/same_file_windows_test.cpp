/*
 * Checks isSameFile() on Windows with names that differ in case, separators, dot components or
 * hard link, and with a folder whose UTF-8 name holds characters of more than one byte.
 */
#include "host/same_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "testsupport/file_contents.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {


TEST(SameFile, ComparesFilesNotSpellings) {
  const testing::TempDir scratch;
  ASSERT_TRUE(std::filesystem::create_directory(scratch.file("sites")));
  const std::string file = scratch.file("sites/site.txt");
  testing::writeFileText(file, "same bytes");
  testing::writeFileText(scratch.file("sites/copy.txt"), "same bytes");
  // The second name shares the file's volume and index, the values isSameFile() compares, so it
  // must count as the same file.
  ASSERT_NE(CreateHardLinkA(scratch.file("hard.txt").c_str(), file.c_str(),
                            nullptr), 0);
  // A folder named outside the ANSI code page, in UTF-8 as the programs
  // get it: std::filesystem must not see another name.
  const std::string folder = scratch.path().string() + "\\\xC5\x81\xC3\xB3" "d\xC5\xBA S\xC3\xBC" "d";
  // The A functions read names in the process's ANSI code page, so these bytes mean the intended
  // folder only where that page is UTF-8.
  ASSERT_NE(CreateDirectoryA(folder.c_str(), nullptr), 0);
  const std::string named = folder + "\\site.txt";
  testing::writeFileText(named, "same bytes");

  std::string upper = file;
  for (char& c : upper) {
    // Changes case and separator together: sites/site.txt ends up as SITES\SITE.TXT.
    c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  }
  // The longest spelling leaves the folder, passes through sites, and returns by the folder's own
  // last component.
  struct Case {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {file, file, true},
      {file, upper, true},
      {file, scratch.file("sites\\..\\sites\\.\\site.txt"), true},
      {file, scratch.file("hard.txt"), true},
      {scratch.file("sites"), scratch.file("SITES\\"), true},
      {named, named, true},
      {named, folder + "\\..\\sites\\..\\" + folder.substr(folder.rfind('\\') + 1) + "\\SITE.TXT", true},
      {named, file, false},
      {file, scratch.file("sites/copy.txt"), false},
      {file, scratch.file("sites"), false},
      {file, scratch.file("sites/missing"), false},
      {scratch.file("sites/missing"), scratch.file("sites/missing"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " | " + c.second);
    EXPECT_EQ(isSameFile(c.first.c_str(), c.second.c_str()), c.same);
    // The swapped call puts a missing file in the other argument, where it must also give false.
    EXPECT_EQ(isSameFile(c.second.c_str(), c.first.c_str()), c.same);
  }
}

}  // namespace
}  // namespace qv
