// Runs the built program in a temporary directory, as a technician would.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/record_stream.h"
#include "dblist/example_database.h"
#include "testsupport/file_contents.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

const std::string banner =
    "QV-420 Database Text Converter.\n"
    "Version 1.20 - text listing of QV-420 database files\n";

std::string withCrLf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// Every entry below root, as paths relative to it.
std::set<std::string> entries(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.insert(fs::relative(entry.path(), root).generic_string());
  return names;
}

class DblistCommand : public ::testing::Test {
 protected:
  testing::ProgramResult run(const std::vector<std::string>& args) {
    return testing::runProgram(DBLIST_PROGRAM, args, dir.path().string());
  }

  // Writes database as a file at the host path relative to the directory,
  // creating the directories on the way.
  void writeDatabaseFile(const std::string& relative,
                         const Database& database) {
    const fs::path path = dir.path() / relative;
    fs::create_directories(path.parent_path());
    oqvstr out(path.string().c_str());
    ASSERT_EQ(database.writeDatabase(out), statusOk);
  }

  void writeDatabaseFile(const std::string& relative) {
    writeDatabaseFile(relative, *testing::exampleDatabase());
  }

  testing::TempDir dir;
};

const std::string exampleListing = [] {
  return testing::readFileText(QV_SOURCE_DIR "/dblist/testdata/example_listing.txt");
}();

// The derived paths as the messages show them. Drive paths name no file on
// POSIX; every other input exists under some spelling, and the listing
// appears beside it under the derived name.
TEST_F(DblistCommand, DerivedPathsInTheMessages) {
  struct Case {
    const char* argument;
    const char* hostInput;  // nullptr: no file is made
    const char* message;
    const char* hostListing;  // nullptr: the run creates nothing
  } cases[] = {
      {"site", "site.qv2", "Conversion completed: SITE.TXT\n", "SITE.TXT"},
      {"site.dat", "SITE.DAT", "Conversion completed: SITE.TXT\n", "SITE.TXT"},
      {"Site.Qv2", "Site.Qv2", "Conversion completed: SITE.TXT\n", "SITE.TXT"},
      {"c:\\data\\site1", "data/SITE1.QV2",
       "File read error: C:\\DATA\\SITE1.QV2\n", nullptr},
#ifdef _WIN32
      // The drive is native: C: alone is the current directory there, the
      // temporary directory on drive C:.
      {"c:site", "SITE.QV2", "Conversion completed: C:SITE.TXT\n", "SITE.TXT"},
#else
      {"c:site", "SITE.QV2", "File read error: C:SITE.QV2\n", nullptr},
#endif
      {"data/site", "data/Site.qv2", "Conversion completed: DATA/SITE.TXT\n",
       "data/SITE.TXT"},
      {"dir.x\\site", "Dir.X/SITE.QV2",
       "Conversion completed: DIR.X\\SITE.TXT\n", "Dir.X/SITE.TXT"},
      {"a.b.c", "A.B.C", "Conversion completed: A.B.TXT\n", "A.B.TXT"},
      {"longsitename", "LongSite.qv2", "Conversion completed: LONGSITE.TXT\n",
       "LONGSITE.TXT"},
      {"site.qv2x", "SITE.QV2", "Conversion completed: SITE.TXT\n",
       "SITE.TXT"},
      {"site.", "SITE.", "Conversion completed: SITE.TXT\n", "SITE.TXT"},
      {"..", nullptr, "File read error: ..\\.QV2\n", nullptr},
      {"site", nullptr, "File read error: SITE.QV2\n", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::remove_all(entry.path());
    if (c.hostInput != nullptr) writeDatabaseFile(c.hostInput);
    const std::set<std::string> before = entries(dir.path());

    const testing::ProgramResult result = run({c.argument});
    EXPECT_EQ(result.standardError, banner + c.message);
    EXPECT_EQ(result.standardOutput, "");
    std::set<std::string> expected = before;
    if (c.hostListing != nullptr) {
      EXPECT_EQ(result.exitStatus, 0);
      expected.insert(c.hostListing);
      EXPECT_EQ(testing::readFileText((dir.path() / c.hostListing).string()), withCrLf(exampleListing));
    } else {
      EXPECT_EQ(result.exitStatus, 255);
    }
    EXPECT_EQ(entries(dir.path()), expected);
  }
}

TEST_F(DblistCommand, ArgumentsThatAreNotADatabaseName) {
  writeDatabaseFile("SITE.QV2");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{}, "Usage: dblist name420\n"},
      {{std::string(80, 's')}, "Usage: dblist name420\n"},
      {{std::string(79, 's')}, "File read error: SSSSSSSS.QV2\n"},
      // A directory of 66 characters would have to be cut: refused whole.
      {{std::string(65, 'd') + "\\site"},
       "File read error: " + std::string(65, 'D') + "\\SITE.QV2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const testing::ProgramResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, banner + c.message);
    EXPECT_EQ(result.standardOutput, "");
  }
  EXPECT_EQ(entries(dir.path()), std::set<std::string>{"SITE.QV2"});
}

TEST_F(DblistCommand, OnlyTheFirstArgumentCounts) {
  writeDatabaseFile("SITE.QV2");
  const testing::ProgramResult result = run({"site", "other", "c:x"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, banner + "Conversion completed: SITE.TXT\n");
}

TEST_F(DblistCommand, ListingHasCrLfLineEnds) {
  writeDatabaseFile("SITE.QV2");
  ASSERT_EQ(run({"site"}).exitStatus, 0);
  const std::string listing = testing::readFileText(dir.file("SITE.TXT"));
  EXPECT_EQ(listing, withCrLf(exampleListing));
  EXPECT_EQ(listing.substr(listing.size() - 4), "\r\n\r\n");
}

TEST_F(DblistCommand, MixedCaseAndBackslashPathsReachTheHostFile) {
  writeDatabaseFile("Sites/North/site.qv2");
  const testing::ProgramResult relative = run({"sites\\NORTH/Site"});
  EXPECT_EQ(relative.exitStatus, 0);
  EXPECT_EQ(relative.standardError,
            banner + "Conversion completed: SITES\\NORTH/SITE.TXT\n");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "Sites/North/SITE.TXT"));

  const std::string absolute = (dir.path() / "sites/north/SITE").string();
  if (absolute.size() >= 70) GTEST_SKIP() << "temporary directory too deep";
  fs::remove(dir.path() / "Sites/North/SITE.TXT");
  fs::create_directory(dir.path() / "elsewhere");
  std::string dosPath = absolute;
  std::replace(dosPath.begin(), dosPath.end(), '/', '\\');
  const testing::ProgramResult result =
      testing::runProgram(DBLIST_PROGRAM, {dosPath},
                          (dir.path() / "elsewhere").string());
  EXPECT_EQ(result.exitStatus, 0);
  std::string derived = dosPath;
  for (char& ch : derived) ch = static_cast<char>(std::toupper(ch));
  EXPECT_EQ(result.standardError, banner + "Conversion completed: " +
                                      derived.substr(0, derived.size() - 4) +
                                      "SITE.TXT\n");
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "Sites/North/SITE.TXT"));
}

// A listing that exists under another letter case is the one replaced.
TEST_F(DblistCommand, EarlierListingIsReplacedUnderItsOwnSpelling) {
  writeDatabaseFile("SITE.QV2");
  { std::ofstream(dir.path() / "site.txt") << "earlier listing"; }
  ASSERT_EQ(run({"site"}).exitStatus, 0);
  EXPECT_EQ(testing::readFileText((dir.path() / "site.txt").string()), withCrLf(exampleListing));
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"SITE.QV2", "site.txt"}));
}

TEST_F(DblistCommand, ListingThatCannotBeCreated) {
  writeDatabaseFile("SITE.QV2");
  fs::create_directory(dir.path() / "SITE.TXT");
  const testing::ProgramResult result = run({"site"});
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.standardError, banner + "File write error: SITE.TXT\n");
  EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"SITE.QV2", "SITE.TXT"}));
}

TEST_F(DblistCommand, DamagedDatabaseLeavesTheEarlierListing) {
  writeDatabaseFile("SITE.QV2");
  std::vector<std::uint8_t> bytes =
      testing::readFileBytes((dir.path() / "SITE.QV2").string());
  bytes.resize(bytes.size() - 1);
  testing::writeFileBytes((dir.path() / "SITE.QV2").string(), bytes);
  { std::ofstream(dir.path() / "SITE.TXT") << "earlier listing"; }

  const testing::ProgramResult result = run({"site"});
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.standardError, banner + "File read error: SITE.QV2\n");
  EXPECT_EQ(testing::readFileText(dir.file("SITE.TXT")), "earlier listing");
}

// The listing would take the place of the database it was made from.
TEST_F(DblistCommand, DatabaseIsNeverReplacedByItsListing) {
  struct Case {
    const char* argument;
    const char* database;
    const char* otherName;  // a hard link to the database, or nullptr
    const char* message;
  } cases[] = {
      {"site.txt", "SITE.TXT", nullptr, "File write error: SITE.TXT\n"},
      {"Site.Txt", "site.txt", nullptr, "File write error: SITE.TXT\n"},
      {"data\\site.txt", "Data/Site.TXT", nullptr,
       "File write error: DATA\\SITE.TXT\n"},
      {"site", "site.qv2", "SITE.TXT", "File write error: SITE.TXT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::remove_all(entry.path());
    writeDatabaseFile(c.database);
    if (c.otherName != nullptr)
      fs::create_hard_link(dir.path() / c.database, dir.path() / c.otherName);
    const std::vector<std::uint8_t> database =
        testing::readFileBytes((dir.path() / c.database).string());
    const std::set<std::string> before = entries(dir.path());

    const testing::ProgramResult result = run({c.argument});
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, banner + c.message);
    EXPECT_EQ(testing::readFileBytes((dir.path() / c.database).string()),
              database);
    EXPECT_EQ(entries(dir.path()), before);
  }
}

}  // namespace
}  // namespace qv
