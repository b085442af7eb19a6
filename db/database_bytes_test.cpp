#include "db/database_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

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
