#include "qvdb/database_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "testsupport/database_file_bytes.h"

namespace qv::qvdb {
namespace {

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
    EXPECT_EQ(read->tables.config.createdAt, written->tables.config.createdAt);

    const std::vector<std::uint8_t> cut(file.begin(), file.end() - 16);
    auto failed = std::make_unique<Database>();
    EXPECT_EQ(readDatabaseBytes(cut, *failed), statusFailed);
    EXPECT_EQ(readDatabaseBytes({}, *failed), statusFailed);
  }
}

}  // namespace
}  // namespace qv::qvdb
