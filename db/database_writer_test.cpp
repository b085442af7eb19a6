#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "db/database.h"
#include "db/database_file.h"
#include "db/record_stream.h"
#include "testsupport/file_contents.h"
#include "testsupport/hex_file.h"
#include "testsupport/same_bytes.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

class DatabaseWriter : public ::testing::Test {
 protected:
  Status write(const Database& database) {
    oqvstr out(path.c_str());
    return database.writeDatabase(out);
  }

  // The data of every record of the written file, in order.
  std::vector<Bytes> records() {
    std::vector<Bytes> result;
    iqvstr in(path.c_str());
    Bytes buffer(65535);
    std::uint16_t length = 0;
    while (in.readRecord(buffer.data(), 65535, length) == statusOk)
      result.emplace_back(buffer.begin(), buffer.begin() + length);
    return result;
  }

  testing::TempDir dir;
  std::string path = dir.file("SITE.QV2");
  std::unique_ptr<Database> database = std::make_unique<Database>();
};

TEST_F(DatabaseWriter, DefaultDatabaseIsThreeRecordsOf774Bytes) {
  ASSERT_EQ(write(*database), statusOk);
  EXPECT_EQ(testing::readFileBytes(path).size(), 774u);

  const std::vector<Bytes> data = records();
  ASSERT_EQ(data.size(), 3u);
  const Bytes tag(formatTagV2.begin(), formatTagV2.end());
  EXPECT_EQ(data[0], tag);
  EXPECT_EQ(data[2], tag);
  ASSERT_EQ(data[1].size(), 736u);
  EXPECT_EQ(Bytes(data[1].begin(), data[1].begin() + countsSize), (Bytes{0, 0, 1, 0}));
  // The block goes out exactly as held, checksum byte included.
  EXPECT_EQ(std::memcmp(data[1].data() + countsSize, &database->tables.config, configSize), 0);
  EXPECT_EQ(std::memcmp(data[1].data() + 727, &defaultProfile, 9), 0);
}

TEST_F(DatabaseWriter, BlockIsWrittenAsHeldNeverResealed) {
  database->tables.config.checksum ^= 0xFF;
  ASSERT_EQ(write(*database), statusOk);
  EXPECT_EQ(records()[1][countsSize + offsetof(SystemConfig, checksum)], database->tables.config.checksum);
}

TEST_F(DatabaseWriter, HeaderWithoutProfilesIs727Bytes) {
  database->tables.profileCount = 0;
  ASSERT_EQ(write(*database), statusOk);
  EXPECT_EQ(records()[1].size(), 727u);
}

TEST_F(DatabaseWriter, SubscribersAreCutIntoChunksOf16384Bytes) {
  struct Case {
    std::uint16_t subscribers;
    std::vector<std::size_t> chunks;
  } cases[] = {
      {0, {}},
      {1, {10}},
      {1638, {16380}},
      {1639, {16384, 6}},
      {4096, {16384, 16384, 8192}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subscribers);
    auto& tables = database->tables;
    tables.subscriberCount = c.subscribers;
    for (std::uint16_t i = 0; i < c.subscribers; ++i) {
      tables.subscribers[i].number = 1 + i;
      tables.subscribers[i].page = static_cast<std::int16_t>(i);
    }
    ASSERT_EQ(write(*database), statusOk);
    const std::vector<Bytes> data = records();
    ASSERT_EQ(data.size(), 3 + c.chunks.size());
    Bytes joined;
    for (std::size_t i = 0; i < c.chunks.size(); ++i) {
      EXPECT_EQ(data[2 + i].size(), c.chunks[i]);
      joined.insert(joined.end(), data[2 + i].begin(), data[2 + i].end());
    }
    ASSERT_EQ(joined.size(), 10u * c.subscribers);
    EXPECT_TRUE(std::equal(
        joined.begin(), joined.end(),
        reinterpret_cast<const std::uint8_t*>(tables.subscribers.data())));
    EXPECT_EQ(data.back(), Bytes(formatTagV2.begin(), formatTagV2.end()));
  }
}

TEST_F(DatabaseWriter, CountsAboveTheCapacitiesAreRefused) {
  for (auto [subscribers, profiles] :
       {std::pair<std::uint16_t, std::uint16_t>{4097, 1}, {0, 100}, {65535, 65535}}) {
    SCOPED_TRACE(::testing::Message() << subscribers << "/" << profiles);
    database->tables.subscriberCount = subscribers;
    database->tables.profileCount = profiles;
    EXPECT_EQ(write(*database), statusFailed);
  }
}

TEST_F(DatabaseWriter, StreamThatFailedToOpenWritesNothing) {
  oqvstr out(dir.file("missing/SITE.QV2").c_str());
  EXPECT_EQ(database->writeDatabase(out), statusFailed);
}

// A change of layout, framing or scramble constants cannot pass unnoticed.
TEST_F(DatabaseWriter, SmallDatabaseMatchesItsGoldenImage) {
  DatabaseTables& tables = database->tables;
  tables.config.createdAt = 0x2A000000;
  sealConfig(tables.config);
  tables.profileCount = 2;
  tables.profiles[1].type = 2;
  tables.profiles[1].callLimit = 95;
  tables.subscriberCount = 2;
  tables.subscribers[0] = {0, 101, 1, 100, 1, 0};
  tables.subscribers[1] = {2, 5822, 12, 4711, 1, 1};
  ASSERT_EQ(write(*database), statusOk);

  const Bytes golden =
      testing::readHexFile(QV_SOURCE_DIR "/db/testdata/small_database.hex");
  ASSERT_EQ(golden.size(), 809u);
  EXPECT_EQ(testing::readFileBytes(path), golden);
}

// The byte-level description of the format ends in a dump of the smallest
// file the writer makes; the dump must stay what the writer writes.
TEST_F(DatabaseWriter, SmallestFileIsTheOneTheFormatDescriptionShows) {
  database->tables.config.createdAt = 0x2A000000;
  sealConfig(database->tables.config);
  ASSERT_EQ(write(*database), statusOk);

  // The dump is the one text block of the document: lines of an offset, a
  // colon and up to 16 bytes in hex.
  std::ifstream document(QV_SOURCE_DIR "/db/FORMAT.md");
  Bytes dump;
  bool inDump = false;
  for (std::string line; std::getline(document, line);) {
    if (line.rfind("```", 0) == 0) {
      inDump = !inDump && line == "```text";
      continue;
    }
    if (!inDump) continue;
    const std::size_t colon = line.find(':');
    ASSERT_NE(colon, std::string::npos) << line;
    for (std::size_t i = colon + 1; i + 2 < line.size() + 1; i += 3)
      dump.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i + 1, 2), nullptr, 16)));
  }
  EXPECT_EQ(dump.size(), 774u);
  EXPECT_TRUE(testing::sameBytes(dump, testing::readFileBytes(path)));
}

}  // namespace
}  // namespace qv
