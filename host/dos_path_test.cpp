#include "host/dos_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>

#include "testsupport/file_contents.h"
#include "testsupport/process_settings.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using testing::writeFileText;

class DosPath : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* directory :
         {"sites", "Mixed", "Mixed/Data", "exact", "amb", "clash", "clash/data"}) {
      ASSERT_EQ(mkdir(scratch.file(directory).c_str(), 0777), 0) << directory;
    }
    for (const char* file :
         {"sites/SITE.QV2", "sites/site.txt", "Mixed/Data/Site.Dat",
          "exact/SITE.QV2", "exact/site.qv2", "amb/site.QV2", "amb/Site.qv2",
          "clash/Data", "clash/data/X"}) {
      writeFileText(scratch.file(file), file);
    }
  }

  // The scratch directory as a DOS user would type it: upper case, so that
  // even its own components resolve by case.
  std::string dosBase() const {
    std::string base = scratch.path().string();
    for (char& c : base) c = static_cast<char>(std::toupper(c));
    return base;
  }

  testing::TempDir scratch;
};

struct Case {
  const char* dos;   // appended to the upper-cased scratch directory
  const char* host;  // appended to the scratch directory; nullptr: fails
};

void expectResolved(const Case& c, Status status, const std::string& host,
                    const std::string& hostBase) {
  if (c.host == nullptr) {
    EXPECT_EQ(status, statusFailed) << host;
  } else {
    EXPECT_EQ(status, statusOk);
    EXPECT_EQ(host, hostBase + c.host);
  }
}

TEST_F(DosPath, ResolvesExistingEntries) {
  const Case cases[] = {
      {"\\SITES\\SITE.QV2", "/sites/SITE.QV2"},
      {"/SITES/SITE.QV2", "/sites/SITE.QV2"},
      {"/SITES\\SITE.TXT", "/sites/site.txt"},
      {"\\MIXED\\DATA\\SITE.DAT", "/Mixed/Data/Site.Dat"},
      {"\\Mixed\\Data\\Site.Dat", "/Mixed/Data/Site.Dat"},
      {"//SITES\\\\SITE.QV2", "/sites/SITE.QV2"},
      {"\\SITES\\..\\SITES\\.\\SITE.QV2", "/sites/../sites/./SITE.QV2"},
      {"\\SITES\\", "/sites"},
      // An exact spelling wins over every case variant.
      {"\\EXACT\\SITE.QV2", "/exact/SITE.QV2"},
      {"\\EXACT\\site.qv2", "/exact/site.qv2"},
      // Of several case variants the byte-wise smallest name.
      {"\\EXACT\\Site.Qv2", "/exact/SITE.QV2"},
      {"\\AMB\\SITE.QV2", "/amb/Site.qv2"},
      // Inside the path only directories match: the file Data is passed over.
      {"\\CLASH\\DATA\\X", "/clash/data/X"},
      {"\\SITES\\MISSING.QV2", nullptr},
      {"\\NOWHERE\\SITE.QV2", nullptr},
      {"\\SITES\\SITE.QV2\\X", nullptr},
      {"\\SITES\\SITE.QV", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::string host = "junk";
    const Status status = resolveExistingPath(dosBase() + c.dos, host);
    expectResolved(c, status, host, scratch.path().string());
  }
}

TEST_F(DosPath, ResolvesFilesToCreate) {
  const Case cases[] = {
      {"\\SITES\\SITE.TXT", "/sites/site.txt"},
      {"\\SITES\\SITE.QV2", "/sites/SITE.QV2"},
      {"\\SITES\\NEW.TXT", "/sites/NEW.TXT"},
      {"\\MIXED\\DATA\\NEW.TXT", "/Mixed/Data/NEW.TXT"},
      {"\\EXACT\\SITE.QV2", "/exact/SITE.QV2"},
      {"\\AMB\\SITE.QV2", "/amb/Site.qv2"},
      // A directory in the way is returned; replacing it fails later.
      {"\\MIXED\\DATA", "/Mixed/Data"},
      {"\\NOWHERE\\NEW.TXT", nullptr},
      {"\\SITES\\SITE.QV2\\NEW.TXT", nullptr},
      {"\\SITES\\", nullptr},
      {"\\SITES\\..", nullptr},
      {"\\SITES\\.", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::string host = "junk";
    const Status status = resolveCreatePath(dosBase() + c.dos, host);
    expectResolved(c, status, host, scratch.path().string());
  }
}

TEST_F(DosPath, RelativePathsStartInTheCurrentDirectory) {
  // A directory literally named C: shows that the drive fails by itself.
  ASSERT_EQ(mkdir(scratch.file("C:").c_str(), 0777), 0);
  writeFileText(scratch.file("C:/SITE.QV2"), "");
  const testing::CurrentDirectory inScratch(scratch.path().string());
  const Case cases[] = {
      {"SITES\\SITE.TXT", "sites/site.txt"},
      {"..\\", ".."},
      {"C:\\SITE.QV2", nullptr},
      {"C:SITE.QV2", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::string host = "junk";
    const Status status = resolveExistingPath(c.dos, host);
    expectResolved(c, status, host, "");
  }
  std::string host;
  EXPECT_EQ(resolveCreatePath("SITES\\NEW.TXT", host), statusOk);
  EXPECT_EQ(host, "sites/NEW.TXT");
  EXPECT_EQ(resolveCreatePath("C:\\NEW.TXT", host), statusFailed);
  EXPECT_EQ(resolveCreatePath("C:NEW.TXT", host), statusFailed);
}

TEST_F(DosPath, TypedPathIsTakenAsTypedWhenItExists) {
  writeFileText(scratch.file("C:x"), "");
  const testing::CurrentDirectory inScratch(scratch.path().string());
  const Case cases[] = {
      {"Mixed/Data/Site.Dat", "Mixed/Data/Site.Dat"},
      {"mixed/data/site.dat", "Mixed/Data/Site.Dat"},
      {"MIXED\\DATA\\SITE.DAT", "Mixed/Data/Site.Dat"},
      // Exists as typed, though resolution would refuse the drive.
      {"C:x", "C:x"},
      {"C:X", nullptr},
      {"mixed/data/missing", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    std::string host = "junk";
    const Status status = resolveTypedPath(c.dos, host);
    expectResolved(c, status, host, "");
  }
}

// A drop box: others may create files in it and open them by name, but not
// list it. A new file takes the name as spelled; an existing one is found
// only by its exact spelling.
TEST_F(DosPath, DirectoryThatCannotBeListedTakesNamesAsSpelled) {
  ASSERT_EQ(chmod(scratch.path().string().c_str(), 0755), 0);
  ASSERT_EQ(mkdir(scratch.file("box").c_str(), 0777), 0);
  writeFileText(scratch.file("box/SITE.QV2"), "");
  ASSERT_EQ(chmod(scratch.file("box").c_str(), 01333), 0);
  const std::string box = dosBase() + "\\BOX\\";
  const int failures = testing::inChildProcess([&] {
    if (!testing::becomeOrdinaryUser()) return 100;
    struct Check {
      const char* name;
      bool create;
      const char* host;  // nullptr: fails
    } checks[] = {
        {"NEW.TXT", true, "/box/NEW.TXT"},
        {"SITE.QV2", true, "/box/SITE.QV2"},
        {"SITE.QV2", false, "/box/SITE.QV2"},
        {"site.qv2", false, nullptr},
    };
    int failed = 0;
    for (const Check& check : checks) {
      std::string host;
      const Status status =
          check.create ? resolveCreatePath(box + check.name, host)
                       : resolveExistingPath(box + check.name, host);
      const bool right = check.host == nullptr
                             ? status == statusFailed
                             : status == statusOk &&
                                   host == scratch.path().string() + check.host;
      if (!right) ++failed;
    }
    return failed;
  });
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace qv
