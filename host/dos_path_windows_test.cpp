#include "host/dos_path.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "testsupport/file_contents.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using testing::writeFileText;

// On Windows a DOS path is native: the path comes back as given, and
// resolution only checks what the contract asks for.
class DosPath : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::create_directories(scratch.file("sites/data")));
    writeFileText(scratch.file("sites/SITE.QV2"), "database");
  }

  // The scratch directory as a DOS user would type it: upper case, with
  // backslashes.
  std::string dosBase() const {
    std::string base = scratch.path().string();
    for (char& c : base) {
      c = c == '/' ? '\\' : static_cast<char>(std::toupper(c));
    }
    return base;
  }

  testing::TempDir scratch;
};

struct Case {
  std::string path;
  bool resolves;
};

void expectPassedOn(const Case& c, Status status, const std::string& host) {
  if (c.resolves) {
    EXPECT_EQ(status, statusOk);
    EXPECT_EQ(host, c.path);
  } else {
    EXPECT_EQ(status, statusFailed);
    EXPECT_EQ(host, "");
  }
}

TEST_F(DosPath, ExistingEntriesKeepTheirDriveAndSpelling) {
  const std::string base = dosBase();
  const std::string drive = base.substr(0, 2);
  const testing::CurrentDirectory inScratch(scratch.path().string());
  const Case cases[] = {
      {base + "\\SITES\\SITE.QV2", true},
      {base + "\\sites\\site.qv2", true},
      {base + "/SITES/SITE.QV2", true},
      {base + "\\SITES\\", true},
      {base + "\\SITES\\DATA\\..\\SITE.QV2", true},
      {drive + "SITES\\SITE.QV2", true},
      {"SITES\\SITE.QV2", true},
      {base + "\\SITES\\MISSING.QV2", false},
      {base + "\\NOWHERE\\SITE.QV2", false},
      {base + "\\SITES\\SITE.QV2\\X", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string host = "junk";
    expectPassedOn(c, resolveExistingPath(c.path, host), host);
    host = "junk";
    expectPassedOn(c, resolveTypedPath(c.path, host), host);
  }
}

TEST_F(DosPath, FilesToCreateNeedAnExistingDirectory) {
  const std::string base = dosBase();
  const std::string drive = base.substr(0, 2);
  const testing::CurrentDirectory inScratch(scratch.path().string());
  const Case cases[] = {
      {base + "\\SITES\\SITE.TXT", true},
      {base + "\\SITES\\SITE.QV2", true},
      {base + "/sites/data/NEW.TXT", true},
      {drive + "SITES\\NEW.TXT", true},
      {drive + "NEW.TXT", true},
      {"NEW.TXT", true},
      // A directory in the way is returned; replacing it fails later.
      {base + "\\SITES\\DATA", true},
      {base + "\\NOWHERE\\NEW.TXT", false},
      {base + "\\SITES\\SITE.QV2\\NEW.TXT", false},
      {base + "\\SITES\\", false},
      {base + "\\SITES\\..", false},
      {base + "\\SITES\\.", false},
      {drive, false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string host = "junk";
    expectPassedOn(c, resolveCreatePath(c.path, host), host);
  }
}

}  // namespace
}  // namespace qv
