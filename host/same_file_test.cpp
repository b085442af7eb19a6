/*
 * Builds one small tree with a hard link, a symbolic link and a dangling link, then checks
 * isSameFile() on pairs of paths into it, including paths produced by the DOS path resolvers.
 */
#include "host/same_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/dos_path.h"
#include "testsupport/file_contents.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {


TEST(SameFile, ComparesFilesNotSpellings) {
  const testing::TempDir scratch;
  ASSERT_EQ(mkdir(scratch.file("sites").c_str(), 0777), 0);
  testing::writeFileText(scratch.file("sites/site.txt"), "same bytes");
  // Equal contents in a separate file: a comparison by bytes instead of by identity would wrongly
  // match the two.
  testing::writeFileText(scratch.file("sites/copy.txt"), "same bytes");
  ASSERT_EQ(link(scratch.file("sites/site.txt").c_str(),
                 scratch.file("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("sites/site.txt", scratch.file("soft.txt").c_str()), 0);
  // The link exists but leads nowhere, so even comparing it with itself must answer false.
  ASSERT_EQ(symlink("sites/missing", scratch.file("dangling").c_str()), 0);

  // Both spellings a DOS user could give resolve onto the one file.
  std::string input;
  std::string output;
  // The two resolvers get different case and separators, and their results must still identify the
  // same file.
  ASSERT_EQ(resolveExistingPath(scratch.path().string() + "/SITES/SITE.TXT", input),
            statusOk);
  ASSERT_EQ(resolveCreatePath(scratch.path().string() + "\\sites\\Site.Txt", output),
            statusOk);

  const std::string file = scratch.file("sites/site.txt");
  struct Case {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {file, file, true},
      {file, scratch.file("sites/../sites/./site.txt"), true},
      {input, output, true},
      {file, scratch.file("hard.txt"), true},
      {file, scratch.file("soft.txt"), true},
      {scratch.file("sites"), scratch.file("sites") + "/", true},
      {file, file + "/", false},  // a file is no directory
      {file, scratch.file("sites/copy.txt"), false},
      {file, scratch.file("sites/missing"), false},
      {scratch.file("sites/missing"), scratch.file("sites/missing"), false},
      {scratch.file("dangling"), scratch.file("dangling"), false},
  };
  // Each pair is also asked in reverse, since the answer must not depend on which argument is
  // missing or is a link.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " | " + c.second);
    EXPECT_EQ(isSameFile(c.first.c_str(), c.second.c_str()), c.same);
    EXPECT_EQ(isSameFile(c.second.c_str(), c.first.c_str()), c.same);
  }
}

}  // namespace
}  // namespace qv
