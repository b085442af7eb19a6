#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/database_file.h"
#include "db/record_stream.h"
#include "db/byte_order.h"
#include "testsupport/database_records.h"
#include "testsupport/file_contents.h"
#include "testsupport/same_bytes.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::appendBytes;
using testing::appendWord;
using testing::fileRecords;
using testing::FileRecords;
using testing::headerRecord;
using testing::subscriberChunks;
using testing::tagRecord;

Bytes tableBytes(const DatabaseTables& tables) {
  Bytes bytes;
  appendBytes(bytes, tables.subscribers.data(), sizeof tables.subscribers);
  return bytes;
}

// Every byte the reader may touch, for comparing a whole state: the counts,
// the whole subscriber table, the whole profile table, the block.
Bytes snapshot(const DatabaseTables& tables) {
  Bytes bytes;
  appendWord(bytes, tables.subscriberCount);
  appendWord(bytes, tables.profileCount);
  appendBytes(bytes, tables.subscribers.data(), sizeof tables.subscribers);
  appendBytes(bytes, tables.profiles.data(), sizeof tables.profiles);
  appendBytes(bytes, &tables.config, sizeof tables.config);
  return bytes;
}

constexpr std::size_t snapshotProfilesAt =
    countsSize + sizeof(Subscriber) * maxSubscribers;
constexpr std::size_t snapshotConfigAt =
    snapshotProfilesAt + sizeof(Profile) * maxProfiles;

// Names the field of a snapshot that holds offset.
std::string snapshotField(std::size_t offset) {
  std::string field;
  if (offset < countsSize)
    field = offset < 2 ? "subscriberCount" : "profileCount";
  else if (offset < snapshotProfilesAt)
    field = "subscriber " + std::to_string((offset - countsSize) / sizeof(Subscriber)) +
            ", byte " + std::to_string((offset - countsSize) % sizeof(Subscriber));
  else if (offset < snapshotConfigAt)
    field = "profile " + std::to_string((offset - snapshotProfilesAt) / sizeof(Profile)) +
            ", byte " + std::to_string((offset - snapshotProfilesAt) % sizeof(Profile));
  else
    field = "configuration byte " + std::to_string(offset - snapshotConfigAt);
  return field;
}

::testing::AssertionResult sameSnapshot(const Bytes& got, const Bytes& expected) {
  return testing::sameBytes(got, expected, snapshotField);
}

// A version-2 header with the given counts and data length: the block and
// the profiles of tables, zero bytes past them.
Bytes headerV2(const DatabaseTables& tables, std::uint16_t subscriberCount,
               std::uint16_t profileCount, std::size_t length) {
  Bytes header = headerRecord(tables);
  storeWord(header.data(), subscriberCount);
  storeWord(header.data() + 2, profileCount);
  header.resize(length, 0);
  return header;
}

// A database unlike the defaults in every part: three profiles, 1639
// subscribers (two chunks, the first ending inside subscriber 1638) whose
// flags have bits 0 and 1 set, a changed and sealed block.
void fillSource(DatabaseTables& tables) {
  tables.profileCount = 3;
  for (std::uint8_t i = 0; i < maxProfiles; ++i)
    tables.profiles[i] = {static_cast<std::uint8_t>(i % 3),
                          static_cast<std::uint16_t>(60 * i + 7),
                          static_cast<std::uint8_t>(i),
                          static_cast<std::uint8_t>(0x80 | i),
                          static_cast<std::uint8_t>(i + 1), 9, 0x05, 0x02};
  tables.subscriberCount = 1639;
  for (std::uint16_t i = 0; i < maxSubscribers; ++i)
    tables.subscribers[i] = {0x03, 1 + i, static_cast<std::uint8_t>(i),
                             static_cast<std::int16_t>(i * 3),
                             static_cast<std::uint8_t>(i % 2),
                             static_cast<std::uint8_t>(i % 3)};
  std::memcpy(tables.config.siteName, "NORTH RIDGE", 11);
  tables.config.createdAt = 0x2A000000;
  tables.config.channelCount = 5;
  tables.config.restrictedTelcoPrefixes[2][0] = 0x19;
  sealConfig(tables.config);
}

// What the reader finds in the Database before it reads: nothing at its
// default, so that unchanged, reset and loaded can be told apart.
void fillTarget(DatabaseTables& tables) {
  tables.subscriberCount = 7;
  tables.profileCount = 5;
  std::memset(tables.subscribers.data(), 0xC5, sizeof tables.subscribers);
  std::memset(tables.profiles.data(), 0xB7, sizeof tables.profiles);
  tables.config.channelCount = 9;
  tables.config.setting684 = 1;
}

class DatabaseReader : public ::testing::Test {
 protected:
  void SetUp() override {
    fillSource(source->tables);
    fillTarget(target->tables);
    before = snapshot(target->tables);
  }

  void writeRecords(const FileRecords& records) {
    oqvstr out(path.c_str());
    ASSERT_EQ(testing::writeRecords(out, records), statusOk);
  }

  Status read() {
    iqvstr in(path.c_str());
    return target->readDatabase(in);
  }

  // Counts, block, profiles and subscribers in use come from tables (bit 0
  // of the flags cleared); every slot past the counts is as it was.
  void expectLoadedFrom(const DatabaseTables& tables) {
    const DatabaseTables& got = target->tables;
    EXPECT_EQ(got.subscriberCount, tables.subscriberCount);
    EXPECT_EQ(got.profileCount, tables.profileCount);
    EXPECT_EQ(std::memcmp(&got.config, &tables.config, configSize), 0);

    Bytes expected = before;
    storeWord(expected.data(), tables.subscriberCount);
    storeWord(expected.data() + 2, tables.profileCount);
    std::memcpy(expected.data() + countsSize, tables.subscribers.data(),
                sizeof(Subscriber) * tables.subscriberCount);
    for (std::size_t i = 0; i < tables.subscriberCount; ++i)
      expected[countsSize + sizeof(Subscriber) * i] &= ~flagTransientMark & 0xFF;
    std::memcpy(expected.data() + snapshotProfilesAt, tables.profiles.data(),
                sizeof(Profile) * tables.profileCount);
    std::memcpy(expected.data() + snapshotConfigAt, &tables.config, configSize);
    EXPECT_TRUE(sameSnapshot(snapshot(got), expected));
  }

  // Counts 0 and 1, defaultProfile in slot 0, a fresh sealed block.
  void expectReset() {
    const DatabaseTables& got = target->tables;
    EXPECT_EQ(got.subscriberCount, 0);
    EXPECT_EQ(got.profileCount, 1);
    EXPECT_EQ(std::memcmp(&got.profiles[0], &defaultProfile, 9), 0);
    SystemConfig fresh;
    fillDefaultConfig(fresh);
    fresh.createdAt = got.config.createdAt;
    sealConfig(fresh);
    EXPECT_EQ(std::memcmp(&got.config, &fresh, configSize), 0);
    EXPECT_EQ(configIsIntact(got.config), 1);
  }

  testing::TempDir dir;
  std::string path = dir.file("SITE.QV2");
  std::unique_ptr<Database> source = std::make_unique<Database>();
  std::unique_ptr<Database> target = std::make_unique<Database>();
  Bytes before;
};

TEST_F(DatabaseReader, WrittenFileReadsBack) {
  {
    oqvstr out(path.c_str());
    ASSERT_EQ(source->writeDatabase(out), statusOk);
  }
  ASSERT_EQ(read(), statusOk);
  expectLoadedFrom(source->tables);
  EXPECT_EQ(target->tables.subscribers[0].flags, flagPlus);
}

TEST_F(DatabaseReader, WrongChecksumStillReads) {
  source->tables.config.checksum ^= 0x5A;
  writeRecords(fileRecords(source->tables));
  ASSERT_EQ(read(), statusOk);
  expectLoadedFrom(source->tables);
  EXPECT_EQ(configIsIntact(target->tables.config), 0);
}

TEST_F(DatabaseReader, VersionOneFileGetsItsBlockUpgraded) {
  SystemConfigV1 older;
  auto* olderBytes = reinterpret_cast<std::uint8_t*>(&older);
  for (std::size_t i = 0; i < configV1Size; ++i)
    olderBytes[i] = static_cast<std::uint8_t>(i * 7);
  older.channelCount = 4;
  older.toneIndex = 3;
  older.checksum = 0x11;  // wrong on purpose: the older seal is not tested

  Bytes header;
  appendWord(header, source->tables.subscriberCount);
  appendWord(header, source->tables.profileCount);
  appendBytes(header, &older, configV1Size);
  appendBytes(header, source->tables.profiles.data(),
              sizeof(Profile) * source->tables.profileCount);
  ASSERT_EQ(header.size(), 663u + 9 * 3);

  FileRecords records{tagRecord(formatTagV1), header};
  for (Bytes& chunk : subscriberChunks(source->tables)) records.push_back(chunk);
  records.push_back(tagRecord(formatTagV1));
  writeRecords(records);

  ASSERT_EQ(read(), statusOk);
  upgradeConfigV1(older, source->tables.config);
  expectLoadedFrom(source->tables);
  EXPECT_EQ(configIsIntact(target->tables.config), 1);
}

// Edits of a valid file of the source database (records: leading tag,
// header, chunks of 16384 and 6 bytes, trailing tag), by record or by byte.
struct Damage {
  const char* name;
  std::function<void(FileRecords&)> editRecords;
  std::function<void(Bytes&)> editFile;
};

// Where record k starts in the file: each record is its data and its framing.
std::size_t recordOffset(const FileRecords& records, std::size_t k) {
  std::size_t offset = 0;
  for (std::size_t i = 0; i < k; ++i) offset += records[i].size() + recordFramingSize;
  return offset;
}

class DamagedFile : public DatabaseReader {
 protected:
  void writeDamaged(const Damage& damage) {
    FileRecords records = fileRecords(source->tables);
    ASSERT_EQ(records.size(), 5u);
    if (damage.editRecords) damage.editRecords(records);
    writeRecords(records);
    if (damage.editFile) {
      Bytes file = testing::readFileBytes(path);
      damage.editFile(file);
      testing::writeFileBytes(path, file);
    }
  }
};

TEST_F(DamagedFile, FailureBeforeTheTablesLeavesThemAlone) {
  const Damage cases[] = {
      {"empty file", nullptr, [](Bytes& file) { file.clear(); }},
      {"leading tag unreadable", nullptr, [](Bytes& file) { file[5] ^= 1; }},
      {"leading tag cut off", nullptr, [](Bytes& file) { file.resize(9); }},
      {"leading tag of no known version",
       [](FileRecords& r) { r[0][4] = 0x94; }, nullptr},
      {"leading tag one byte short",  // its ten bytes would match if padded
       [](FileRecords& r) { r[0].pop_back(); }, nullptr},
      {"leading tag one byte long",
       [](FileRecords& r) { r[0].push_back(0); }, nullptr},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    writeDamaged(damage);
    EXPECT_EQ(read(), statusFailed);
    EXPECT_TRUE(sameSnapshot(snapshot(target->tables), before));
  }
}

TEST_F(DatabaseReader, StreamThatIsNotGoodIsNotRead) {
  {
    iqvstr missing(dir.file("MISSING.QV2").c_str());
    EXPECT_EQ(target->readDatabase(missing), statusFailed);
    EXPECT_TRUE(sameSnapshot(snapshot(target->tables), before));
  }
  writeRecords(fileRecords(source->tables));
  iqvstr in(path.c_str());
  in.setstate(std::ios::eofbit);
  EXPECT_EQ(target->readDatabase(in), statusFailed);
  EXPECT_TRUE(sameSnapshot(snapshot(target->tables), before));

  // A fresh database stays at its defaults.
  const auto fresh = std::make_unique<Database>();
  const Bytes freshBefore = snapshot(fresh->tables);
  iqvstr missing(dir.file("MISSING.QV2").c_str());
  EXPECT_EQ(fresh->readDatabase(missing), statusFailed);
  EXPECT_TRUE(sameSnapshot(snapshot(fresh->tables), freshBefore));
}

TEST_F(DamagedFile, FailureInTheTablesResetsTheDefaults) {
  const FileRecords intact = fileRecords(source->tables);
  const std::size_t chunk1 = recordOffset(intact, 2);
  const std::size_t chunk2 = recordOffset(intact, 3);
  const Damage cases[] = {
      {"header unreadable", nullptr, [](Bytes& file) { file[16 + 100] ^= 1; }},
      {"header length one byte long",
       [](FileRecords& r) { r[1].push_back(0); }, nullptr},
      {"header length one byte short",
       [](FileRecords& r) { r[1].pop_back(); }, nullptr},
      {"header shorter than the counts",
       [](FileRecords& r) { r[1].resize(3); }, nullptr},
      {"version-1 header after a version-2 tag",
       [](FileRecords& r) { r[1].resize(663 + 27); }, nullptr},
      {"version-2 header after a version-1 tag",
       [](FileRecords& r) {
         r[0] = r[4] = tagRecord(formatTagV1);
       },
       nullptr},
      {"subscriber count too large",
       [](FileRecords& r) { r[1][0] = 0x01, r[1][1] = 0x10; }, nullptr},
      {"chunk unreadable", nullptr,
       [=](Bytes& file) { file[chunk1 + recordDataOffset + 5000] ^= 0x40; }},
      {"file ends after the first chunk",
       [](FileRecords& r) { r.resize(3); }, nullptr},
      {"file ends inside the second chunk", nullptr,
       [=](Bytes& file) { file.resize(chunk2 + 7); }},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    fillTarget(target->tables);
    writeDamaged(damage);
    EXPECT_EQ(read(), statusFailed);
    expectReset();
  }
}

TEST_F(DamagedFile, FailureAtTheTrailingTagKeepsTheTables) {
  const Damage cases[] = {
      {"trailing tag of the other version",
       [](FileRecords& r) { r[4] = tagRecord(formatTagV1); }, nullptr},
      {"trailing tag missing", [](FileRecords& r) { r.pop_back(); },
       nullptr},
      {"trailing tag one byte short",
       [](FileRecords& r) { r[4].pop_back(); }, nullptr},
      {"trailing tag damaged", nullptr,
       [](Bytes& file) { file[file.size() - 3] ^= 1; }},
      {"surplus chunk of ten bytes",
       [](FileRecords& r) { r.insert(r.begin() + 4, Bytes(10, 0)); },
       nullptr},
      {"surplus chunk above the tag's capacity",
       [](FileRecords& r) { r.insert(r.begin() + 4, Bytes(11, 0)); },
       nullptr},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.name);
    fillTarget(target->tables);
    writeDamaged(damage);
    EXPECT_EQ(read(), statusFailed);
    expectLoadedFrom(source->tables);
  }
}

TEST_F(DamagedFile, NothingAfterTheTrailingTagIsRead) {
  writeDamaged({"junk after the trailing tag",
                [](FileRecords& r) { r.push_back(Bytes(40, 0xEE)); },
                [](Bytes& file) { file.push_back(0x99); }});
  EXPECT_EQ(read(), statusOk);
  expectLoadedFrom(source->tables);
}

TEST_F(DatabaseReader, CountsAndHeaderLengthAreCheckedAgainstTheirLimits) {
  struct Case {
    std::uint16_t subscriberCount;
    std::uint16_t profileCount;
    std::size_t headerLength;
    bool reads;
  } cases[] = {
      {0, 0, 727, true},  // no profile: the count stays 0
      {0, 99, 727 + 9 * 99, true},
      {4096, 1, 736, true},
      {0, 100, 727 + 9 * 100, false},
      {4097, 1, 736, false},
      {65535, 1, 736, false},
      {0, 65535, 727, false},
      {0, 65535, 718, false},  // 727 + 9 * 65535 taken modulo 65536
      {65535, 65535, 718, false},
      {1, 1, 735, false},
      {1, 1, 737, false},
      {0, 0, 726, false},
      {0, 0, 728, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.subscriberCount << " subscribers, "
                                      << c.profileCount << " profiles, "
                                      << c.headerLength << " bytes");
    fillTarget(target->tables);
    before = snapshot(target->tables);
    DatabaseTables& file = source->tables;
    file.subscriberCount = c.reads ? c.subscriberCount : 0;
    file.profileCount = c.reads ? c.profileCount : 1;
    FileRecords records = fileRecords(file);
    records[1] = headerV2(file, c.subscriberCount, c.profileCount, c.headerLength);
    writeRecords(records);

    if (c.reads) {
      ASSERT_EQ(read(), statusOk);
      expectLoadedFrom(file);
    } else {
      EXPECT_EQ(read(), statusFailed);
      expectReset();
    }
  }
}

TEST_F(DatabaseReader, ChunksAreJoinedAsOneRunOfBytes) {
  struct Case {
    const char* name;
    std::uint16_t subscriberCount;
    std::vector<std::size_t> chunks;
    bool reads;
  } cases[] = {
      {"zero-length chunks add nothing", 3, {0, 10, 0, 0, 20}, true},
      {"chunks cut inside records", 3, {1, 14, 15}, true},
      {"a chunk past the count is copied whole", 1, {25}, true},
      {"full table in three chunks", 4096, {16384, 16384, 8192}, true},
      {"last chunk reaches past the table", 4096, {16384, 16384, 8202}, false},
      {"chunk after a near-full table", 4096, {16384, 16384, 8190, 12}, false},
      {"lone chunk past the table", 4096, {16384, 16384, 8191, 16384}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fillTarget(target->tables);
    before = snapshot(target->tables);
    DatabaseTables& file = source->tables;
    file.subscriberCount = c.subscriberCount;

    // The run of chunk bytes: the source's table, then bytes of 0xEE that
    // would land beyond it.
    Bytes run = tableBytes(file);
    run.resize(4 * chunkSize, 0xEE);
    FileRecords records{tagRecord(formatTagV2), headerRecord(file)};
    std::size_t position = 0;
    for (std::size_t length : c.chunks) {
      records.emplace_back(run.begin() + position,
                           run.begin() + position + length);
      position += length;
    }
    records.push_back(tagRecord(formatTagV2));
    writeRecords(records);

    if (c.reads) {
      ASSERT_EQ(read(), statusOk);
      // Bytes past the count but inside the chunks come from the file too.
      Bytes expected = run;
      expected.resize(position);
      for (std::size_t i = 0; i < c.subscriberCount; ++i)
        expected[sizeof(Subscriber) * i] &= ~flagTransientMark & 0xFF;
      const Bytes got = tableBytes(target->tables);
      EXPECT_TRUE(testing::sameBytes(Bytes(got.begin(), got.begin() + position),
                                     expected));
      const auto untouched = before.begin() + countsSize;
      EXPECT_TRUE(testing::sameBytes(
          Bytes(got.begin() + position, got.end()),
          Bytes(untouched + position, untouched + got.size())));
    } else {
      EXPECT_EQ(read(), statusFailed);
      expectReset();
      // No byte landed beyond the table, in the profiles that follow it.
      for (std::size_t i = 1; i < file.profileCount; ++i)
        EXPECT_EQ(std::memcmp(&target->tables.profiles[i], &file.profiles[i],
                              sizeof(Profile)),
                  0);
    }
  }
}

}  // namespace
}  // namespace qv
