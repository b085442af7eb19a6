// dblist on damaged database files, on a failing disk and with closed
// standard streams: the run lists the file or fails with the right message
// and status -1; a failed run never leaves a listing of its own, an earlier
// listing is never lost and no temporary file stays behind.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "dblist/dblist_run.h"
#include "faults/failing_calls.h"
#include "faults/file_checks.h"
#include "testsupport/run_program.h"
#include "testsupport/database_images.h"
#include "testsupport/legacy_images.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

const std::string banner =
    "QV-420 Database Text Converter.\n"
    "Version 1.20 - text listing of QV-420 database files\n";
const std::string listed = banner + "Conversion completed: SITE.TXT\n";
const std::string readError = banner + "File read error: SITE.QV2\n";
const std::string writeError = banner + "File write error: SITE.TXT\n";
const Strings args = {"site"};
const Strings databaseOnly = {"SITE.QV2"};
const Strings databaseAndListing = {"SITE.QV2", "SITE.TXT"};

class DblistFaults : public ::testing::Test {
 protected:
  testing::Conditions conditions() const {
    testing::Conditions conditions;
    conditions.workDir = dir.path().string();
    return conditions;
  }

  testing::ProgramResult run() {
    return testing::runUnder(conditions(), DBLIST_PROGRAM, args);
  }

  // SITE.QV2 holding the database of fill in the given version.
  Bytes databaseFile(void (*fill)(DatabaseTables&), bool version1) {
    auto database = std::make_unique<Database>();
    fill(database->tables);
    EXPECT_EQ(testing::writeDatabaseFile(dir.file("SITE.QV2"), *database,
                                         version1),
              statusOk);
    return testing::readFileBytes(dir.file("SITE.QV2"));
  }

  testing::TempDir dir;
};

// A file that ends anywhere before its last byte is damaged.
class DblistTruncated : public DblistFaults,
                        public ::testing::WithParamInterface<bool> {};

TEST_P(DblistTruncated, EveryTruncationIsAReadError) {
  const bool version1 = GetParam();
  const Bytes whole = databaseFile(testing::fillSmallDatabase, version1);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    SCOPED_TRACE(length);
    testing::writeFileBytes(dir.file("SITE.QV2"),
                            Bytes(whole.begin(), whole.begin() + length));
    const testing::ProgramResult result = run();
    ASSERT_EQ(result.exitStatus, 255);
    ASSERT_EQ(result.standardError, readError);
    ASSERT_EQ(testing::entriesOf(dir.path()), databaseOnly);
  }
  testing::writeFileBytes(dir.file("SITE.QV2"), whole);
  EXPECT_EQ(run().exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Versions, DblistTruncated, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "Version1" : "Version2";
                         });

// A single flipped bit anywhere: the file lists, or it is a read error that
// leaves no listing. The program lists exactly the files the library reads.
// Run in process, which is main but for reopening closed standard streams:
// some 12000 runs.
class DblistBitFlipped : public DblistFaults,
                         public ::testing::WithParamInterface<bool> {};

TEST_P(DblistBitFlipped, EveryBitFlipListsOrIsAReadError) {
  const bool version1 = GetParam();
  const Bytes whole = databaseFile(testing::fillSmallDatabase, version1);
  const fs::path previous = fs::current_path();
  fs::current_path(dir.path());
  std::FILE* messages = std::tmpfile();
  ASSERT_NE(messages, nullptr);
  std::size_t listedCount = 0;
  for (std::size_t bit = 0; bit < 8 * whole.size(); ++bit) {
    SCOPED_TRACE(bit);
    Bytes damaged = whole;
    damaged[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    testing::writeFileBytes("SITE.QV2", damaged);
    const bool reads = testing::readDatabaseFile("SITE.QV2") != nullptr;

    char program[] = "dblist";
    char argument[] = "site";
    char* argv[] = {program, argument, nullptr};
    std::rewind(messages);
    const int status = runDblist(2, argv, messages);
    std::fflush(messages);
    std::string text(static_cast<std::size_t>(std::ftell(messages)), '\0');
    std::rewind(messages);
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), messages), text.size());

    if (reads) {
      ++listedCount;
      ASSERT_EQ(status, 0);
      ASSERT_EQ(text, listed);
      ASSERT_EQ(testing::entriesOf("."), databaseAndListing);
      fs::remove("SITE.TXT");
    } else {
      ASSERT_EQ(status, -1);
      ASSERT_EQ(text, readError);
      ASSERT_EQ(testing::entriesOf("."), databaseOnly);
    }
  }
  std::fclose(messages);
  fs::current_path(previous);
  // Every record ends in a check word that depends on each of its bytes, so
  // with this framing no flip is expected to list.
  std::printf("%zu of %zu flips still list\n", listedCount, 8 * whole.size());
}

INSTANTIATE_TEST_SUITE_P(Versions, DblistBitFlipped, ::testing::Bool(),
                         [](const auto& info) {
                           return info.param ? "Version1" : "Version2";
                         });

// 700 subscribers over 5 profiles: a database file read in two pieces and a
// listing of some 19 KB, written in several.
void fillMediumDatabase(DatabaseTables& tables) {
  tables.profileCount = 5;
  for (std::uint8_t i = 1; i < 5; ++i) tables.profiles[i].type = i % 3;
  tables.subscriberCount = 700;
  for (std::uint16_t i = 0; i < 700; ++i)
    tables.subscribers[i] = {0, 1 + 157 * i, 3, static_cast<std::int16_t>(i),
                             1, static_cast<std::uint8_t>(i % 5)};
}

// A full subscriber table of zero records: a listing of some 92 KB.
void fillFullTable(DatabaseTables& tables) { tables.subscriberCount = maxSubscribers; }

// A database to list and an earlier listing that a failed run must keep.
class DblistOutputFaults : public DblistFaults {
 protected:
  void SetUp() override { useDatabase(fillMediumDatabase); }

  void useDatabase(void (*fill)(DatabaseTables&)) {
    database = databaseFile(fill, false);
    ASSERT_EQ(run().exitStatus, 0);
    listing = testing::readFileBytes(dir.file("SITE.TXT"));
    restoreFiles();
  }

  void restoreFiles() {
    for (const auto& entry : fs::directory_iterator(dir.path()))
      fs::remove_all(entry.path());
    testing::writeFileBytes(dir.file("SITE.QV2"), database);
    testing::writeFileBytes(dir.file("SITE.TXT"), earlier);
  }

  ::testing::AssertionResult holds(const Bytes& listingBytes) const {
    if (testing::readFileBytes(dir.file("SITE.TXT")) != listingBytes)
      return ::testing::AssertionFailure()
             << "SITE.TXT is not the " << (&listingBytes == &earlier ? "earlier" : "new")
             << " listing";
    if (testing::readFileBytes(dir.file("SITE.QV2")) != database)
      return ::testing::AssertionFailure() << "SITE.QV2 changed";
    return ::testing::AssertionSuccess();
  }

  Bytes database;
  Bytes listing;
  const Bytes earlier = {'e', 'a', 'r', 'l', 'i', 'e', 'r', '\r', '\n'};
};

// Every open, read, write, flush, close and rename on the database, the
// listing, its temporary file and the directory fails in turn.
class DblistFailingCall : public DblistOutputFaults,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(DblistFailingCall, EachCallOnTheFilesFailsInTurn) {
  testing::FileRun run;
  run.conditions = conditions();
  run.program = DBLIST_PROGRAM;
  run.args = args;
  run.input = "SITE.QV2";
  run.output = "SITE.TXT";
  run.succeeded = listed;
  run.inputFailed = readError;
  run.outputFailed = writeError;
  run.entries = databaseAndListing;
  run.restore = [this] { restoreFiles(); };
  run.holdsNew = [this] { return holds(listing); };
  run.holdsEarlier = [this] { return holds(earlier); };
  testing::failEachCallInTurn(run, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Calls, DblistFailingCall,
                         ::testing::Values("openat", "read", "write", "fsync",
                                           "close", "renameat"));

// The disk fills anywhere in the listing: before its first byte, at the
// sizes of common buffers, half-way and one byte short of the end; of a
// medium database and of a full table.
TEST_F(DblistOutputFaults, DiskFillsPartWay) {
  const struct {
    const char* what;
    void (*fill)(DatabaseTables&);
  } databases[] = {{"700 subscribers", fillMediumDatabase},
                   {"a full table", fillFullTable}};
  for (const auto& d : databases) {
    useDatabase(d.fill);
    const rlim_t size = listing.size();
    const rlim_t limits[] = {0,    1,        4095,     4096, 4097,
                             8192, size / 2, size - 1, size};
    for (rlim_t limit : limits) {
      SCOPED_TRACE(::testing::Message() << d.what << ", " << limit);
      restoreFiles();
      testing::Conditions limited = conditions();
      limited.fileSizeLimit = limit;
      const testing::ProgramResult result =
          testing::runUnder(limited, DBLIST_PROGRAM, args);
      EXPECT_EQ(testing::entriesOf(dir.path()), databaseAndListing);
      EXPECT_EQ(result.standardOutput, "");
      if (limit == size) {
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_EQ(result.standardError, listed);
        EXPECT_TRUE(holds(listing));
      } else {
        EXPECT_EQ(result.exitStatus, 255);
        EXPECT_EQ(result.standardError, writeError);
        EXPECT_TRUE(holds(earlier));
      }
    }
  }
}

// With descriptor 2 closed the listing could get it; no message may land
// there or in the database.
TEST_F(DblistOutputFaults, StandardStreamsClosed) {
  struct Case {
    const char* what;
    Bytes database;
    int status;
  } cases[] = {
      {"lists", database, 0},
      {"damaged database", Bytes(database.begin(), database.end() - 1), 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restoreFiles();
    testing::writeFileBytes(dir.file("SITE.QV2"), c.database);
    testing::Conditions closed = conditions();
    closed.standardStreamsClosed = true;
    EXPECT_EQ(testing::runUnder(closed, DBLIST_PROGRAM, args).exitStatus,
              c.status);
    EXPECT_EQ(testing::entriesOf(dir.path()), databaseAndListing);
    EXPECT_EQ(testing::readFileBytes(dir.file("SITE.QV2")), c.database);
    EXPECT_EQ(testing::readFileBytes(dir.file("SITE.TXT")),
              c.status == 0 ? listing : earlier);
  }
}

// What a user may pass instead of a file; each program reports it as its
// input error at once and creates nothing. A named pipe without a writer
// would block the open for ever: the runs are stopped after 10 seconds.
TEST(InputThatIsNoFile, DirectoryDanglingLinkEmptyFileOrPipe) {
  struct Program {
    const char* path;
    Strings args;
    const char* input;
    std::string message;
  } programs[] = {
      {DBLIST_PROGRAM, {"site"}, "SITE.QV2", readError},
      {UPCONV_PROGRAM, {"IMAGE.410", "site"}, "IMAGE.410",
       "QV-410/420 Database Converter.\n"
       "Version 1.20 - QV-410 images to QV-420 database files.\n"
       "Input file error: IMAGE.410\n"},
  };
  for (const Program& program : programs) {
    const char* kinds[] = {"directory", "dangling link", "empty file",
                           "named pipe"};
    for (const std::string kind : kinds) {
      SCOPED_TRACE(std::string(program.input) + " is a " + kind);
      testing::TempDir dir;
      const std::string input = dir.file(program.input);
      if (kind == "directory") fs::create_directory(input);
      if (kind == "dangling link") fs::create_symlink(dir.file("NONE"), input);
      if (kind == "empty file") testing::writeFileBytes(input, {});
      if (kind == "named pipe") {
        ASSERT_EQ(::mkfifo(input.c_str(), 0666), 0);
      }
      testing::Conditions conditions;
      conditions.workDir = dir.path().string();
      conditions.wrapper = {"timeout", "10"};
      const testing::ProgramResult result =
          testing::runUnder(conditions, program.path, program.args);
      EXPECT_EQ(result.exitStatus, 255);
      EXPECT_EQ(result.standardError, program.message);
      EXPECT_EQ(testing::entriesOf(dir.path()), Strings{program.input});
    }
  }
}

// Images whose every slot holds random bytes convert, and their databases
// list, one line a subscriber.
TEST_F(DblistFaults, ListsConvertedImagesOfRandomSlots) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    const LegacyImage image = testing::randomSlotsImage(seed);
    testing::writeFileBytes(dir.file("IMAGE.410"), Bytes(image.begin(), image.end()));
    ASSERT_EQ(testing::runUnder(conditions(), UPCONV_PROGRAM, {"IMAGE.410", "site"})
                  .exitStatus,
              0);
    const testing::ProgramResult result = run();
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, listed);
    const std::string text = testing::readFileText(dir.file("SITE.TXT"));
    const std::size_t header = text.find("  Num ID Page Stat Prf  \r\n");
    ASSERT_NE(header, std::string::npos);
    std::size_t lines = 0;
    for (std::size_t at = text.find('\n', header) + 1;
         at < text.size() && text.compare(at, 2, "\r\n") != 0;
         at = text.find('\n', at) + 1)
      ++lines;
    EXPECT_EQ(lines, legacySlotCount);
  }
}

}  // namespace
}  // namespace qv
