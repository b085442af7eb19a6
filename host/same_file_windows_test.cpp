#include "host/same_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "host/test_support.h"

namespace qv {
namespace {

using testing::writeFile;

TEST(SameFile, ComparesFilesNotSpellings) {
  testing::ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  ASSERT_TRUE(std::filesystem::create_directory(scratch.at("sites")));
  const std::string file = scratch.at("sites/site.txt");
  writeFile(file, "same bytes");
  writeFile(scratch.at("sites/copy.txt"), "same bytes");
  ASSERT_NE(CreateHardLinkA(scratch.at("hard.txt").c_str(), file.c_str(),
                            nullptr), 0);

  std::string upper = file;
  for (char& c : upper) {
    c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
  }
  struct Case {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {file, file, true},
      {file, upper, true},
      {file, scratch.at("sites\\..\\sites\\.\\site.txt"), true},
      {file, scratch.at("hard.txt"), true},
      {scratch.at("sites"), scratch.at("SITES\\"), true},
      {file, scratch.at("sites/copy.txt"), false},
      {file, scratch.at("sites"), false},
      {file, scratch.at("sites/missing"), false},
      {scratch.at("sites/missing"), scratch.at("sites/missing"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first + " | " + c.second);
    EXPECT_EQ(isSameFile(c.first.c_str(), c.second.c_str()), c.same);
    EXPECT_EQ(isSameFile(c.second.c_str(), c.first.c_str()), c.same);
  }
}

}  // namespace
}  // namespace qv
