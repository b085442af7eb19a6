#include "db/database_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "testsupport/database_file_bytes.h"
#include "testsupport/database_images.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

// The bytes in memory are those of the file the same writer makes, and they
// read back as a file does: the two paths share the record code, and only
// the buffer under the stream differs.
TEST(DatabaseBytes, WrittenBytesAreTheFileAndReadBack) {
  auto database = std::make_unique<Database>();
  testing::fillFullDatabase(database->tables);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(writeDatabaseBytes(*database, bytes), statusOk);

  testing::TempDir dir;
  const std::string path = dir.file("FULL.QV2");
  ASSERT_EQ(testing::writeDatabaseFile(path, *database, false), statusOk);
  EXPECT_EQ(bytes, testing::readFileBytes(path));

  auto back = std::make_unique<Database>();
  ASSERT_EQ(readDatabaseBytes(bytes, *back), statusOk);
  EXPECT_EQ(back->tables.subscriberCount, maxSubscribers);
  EXPECT_EQ(back->tables.profileCount, maxProfiles);
  EXPECT_EQ(std::memcmp(&back->tables.config, &database->tables.config, configSize), 0);
  EXPECT_EQ(std::memcmp(back->tables.subscribers.data(),
                        database->tables.subscribers.data(),
                        sizeof back->tables.subscribers),
            0);
}

// The bytes in memory read as the same file read from the disk would: the
// tables of both versions come back, and a file cut short fails, also when
// the cut leaves the stream at the end of its bytes exactly.
TEST(DatabaseBytes, ReadsFilesInMemoryAsTheReaderReadsThemFromDisk) {
  auto written = std::make_unique<Database>();
  testing::fillSmallDatabase(written->tables);
  for (const bool version1 : {false, true}) {
    SCOPED_TRACE(version1 ? "version 1" : "version 2");
    const std::vector<std::uint8_t> file = testing::fileBytesOf(*written, version1);
    auto read = std::make_unique<Database>();
    ASSERT_EQ(readDatabaseBytes(file, *read), statusOk);
    EXPECT_EQ(read->tables.subscriberCount, 3);
    EXPECT_EQ(read->tables.profileCount, 2);
    EXPECT_EQ(std::memcmp(read->tables.subscribers.data(), written->tables.subscribers.data(),
                          3 * sizeof(Subscriber)),
              0);
    EXPECT_EQ(std::memcmp(read->tables.profiles.data(), written->tables.profiles.data(),
                          2 * sizeof(Profile)),
              0);
    EXPECT_EQ(+read->tables.config.createdAt, +written->tables.config.createdAt);

    const std::vector<std::uint8_t> cut(file.begin(), file.end() - 16);
    auto failed = std::make_unique<Database>();
    EXPECT_EQ(readDatabaseBytes(cut, *failed), statusFailed);
    EXPECT_EQ(readDatabaseBytes({}, *failed), statusFailed);
  }
}

TEST(DatabaseBytes, EveryTruncationFailsToRead) {
  auto database = std::make_unique<Database>();
  testing::fillSmallDatabase(database->tables);
  std::vector<std::uint8_t> bytes;
  ASSERT_EQ(writeDatabaseBytes(*database, bytes), statusOk);
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    auto back = std::make_unique<Database>();
    EXPECT_EQ(readDatabaseBytes(std::span(bytes.data(), size), *back), statusFailed)
        << size << " bytes";
  }
}

}  // namespace
}  // namespace qv
