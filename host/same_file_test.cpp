#include "host/same_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "host/dos_path.h"
#include "host/test_support.h"

namespace qv {
namespace {

using testing::writeFile;

TEST(SameFile, ComparesFilesNotSpellings) {
  testing::ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  ASSERT_EQ(mkdir(scratch.at("sites").c_str(), 0777), 0);
  writeFile(scratch.at("sites/site.txt"), "same bytes");
  writeFile(scratch.at("sites/copy.txt"), "same bytes");
  ASSERT_EQ(link(scratch.at("sites/site.txt").c_str(),
                 scratch.at("hard.txt").c_str()), 0);
  ASSERT_EQ(symlink("sites/site.txt", scratch.at("soft.txt").c_str()), 0);
  ASSERT_EQ(symlink("sites/missing", scratch.at("dangling").c_str()), 0);

  // Both spellings a DOS user could give resolve onto the one file.
  std::string input;
  std::string output;
  ASSERT_EQ(resolveExistingPath(scratch.path() + "/SITES/SITE.TXT", input),
            statusOk);
  ASSERT_EQ(resolveCreatePath(scratch.path() + "\\sites\\Site.Txt", output),
            statusOk);

  const std::string file = scratch.at("sites/site.txt");
  struct Case {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {file, file, true},
      {file, scratch.at("sites/../sites/./site.txt"), true},
      {input, output, true},
      {file, scratch.at("hard.txt"), true},
      {file, scratch.at("soft.txt"), true},
      {file, scratch.at("sites/copy.txt"), false},
      {file, scratch.at("sites/missing"), false},
      {scratch.at("sites/missing"), scratch.at("sites/missing"), false},
      {scratch.at("dangling"), scratch.at("dangling"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " | " + c.second);
    EXPECT_EQ(isSameFile(c.first.c_str(), c.second.c_str()), c.same);
    EXPECT_EQ(isSameFile(c.second.c_str(), c.first.c_str()), c.same);
  }
}

}  // namespace
}  // namespace qv
