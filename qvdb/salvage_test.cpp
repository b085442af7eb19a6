#include "qvdb/salvage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <tuple>
#include <memory>

#include "db/database.h"
#include "db/database_bytes.h"
#include "qvdb/check.h"
#include "testsupport/database_file_bytes.h"

namespace qv::qvdb {
namespace {

using Bytes = std::vector<std::uint8_t>;

bool sameSubscriber(const Subscriber& a, const Subscriber& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two chunks: 16384 bytes, ending inside subscriber 1638, and its last 6.
std::unique_ptr<Database> twoChunkDatabase() {
  auto database = std::make_unique<Database>();
  testing::fillSmallDatabase(database->tables);
  database->tables.subscriberCount = 1639;
  for (std::uint16_t i = 0; i < 1639; ++i)
    database->tables.subscribers[i] = {static_cast<std::uint8_t>(2 * (i % 2)), 1 + 61 * i,
                                       static_cast<std::uint8_t>(i), static_cast<std::int16_t>(i),
                                       1, static_cast<std::uint8_t>(i % 2)};
  return database;
}

struct RecordSpan {
  std::size_t offset, end;
  std::size_t tableOffset, length;  // chunks: the table bytes carried
};

// Every single-bit flip and every truncation of a two-chunk file of each
// version: no record whose check word fails is kept, and every record whose
// bytes were not touched is, the subscribers compared with the originals.
// The parameter is the version and, for the bit flips, which quarter of the
// file's bits (the quarters run side by side).
class SalvageEveryDamage : public ::testing::TestWithParam<std::tuple<bool, int>> {
 protected:
  void SetUp() override {
    database = twoChunkDatabase();
    file = testing::fileBytesOf(*database, std::get<0>(GetParam()));
    const FileWalk walk = walkDatabaseFile(file);
    ASSERT_TRUE(walk.readable());
    for (const WalkedRecord& record : walk.records) {
      if (record.role == RecordRole::header) header = {record.offset, record.end(), 0, 0};
      if (record.role == RecordRole::chunk)
        chunks.push_back({record.offset, record.end(), record.tableOffset, record.length});
    }
    ASSERT_EQ(chunks.size(), 2u);
  }

  // What differs between the plan and the records that the damage left
  // untouched; empty when nothing does. Built without test macros: it runs
  // for every bit of the file.
  std::string mismatch(const SalvagePlan& plan, const std::function<bool(RecordSpan)>& intact) {
    if (plan.headerIntact != intact(header)) return "header kept or lost wrongly";
    // Chunk k carries table bytes from 16384 k.
    const bool chunkIntact[] = {intact(chunks[0]), intact(chunks[1])};
    std::string expected(1639, '-');
    for (std::size_t s = 0; s < 1639; ++s)
      if (chunkIntact[10 * s / chunkSize] && chunkIntact[(10 * s + 9) / chunkSize])
        expected[s] = 'k';
    std::string kept(1639, '-');
    if (plan.kept.size() != plan.keptPositions.size()) return "positions do not match";
    for (std::size_t i = 0; i < plan.kept.size(); ++i) {
      const std::size_t position = plan.keptPositions[i];
      if (position >= 1639) return "position past the table";
      if (!sameSubscriber(plan.kept[i], database->tables.subscribers[position]))
        return "subscriber " + std::to_string(position) + " kept with other bytes";
      kept[position] = 'k';
    }
    return kept == expected ? std::string() : "kept " + kept + "\nexpected " + expected;
  }

  std::unique_ptr<Database> database;
  Bytes file;
  RecordSpan header{};
  std::vector<RecordSpan> chunks;
};

TEST_P(SalvageEveryDamage, EveryBitFlip) {
  Bytes damaged = file;
  const std::size_t quarter = (8 * file.size() + 3) / 4;
  const std::size_t first = quarter * static_cast<std::size_t>(std::get<1>(GetParam()));
  for (std::size_t bit = first; bit < std::min(first + quarter, 8 * file.size()); ++bit) {
    const std::size_t byte = bit / 8;
    const auto mask = static_cast<std::uint8_t>(1u << (bit % 8));
    damaged[byte] ^= mask;
    const SalvagePlan plan = planSalvage(damaged);
    damaged[byte] ^= mask;
    ASSERT_EQ(mismatch(plan,
                       [&](RecordSpan r) { return byte < r.offset || byte >= r.end; }),
              "")
        << "bit " << bit;
  }
}

class SalvageEveryTruncation : public SalvageEveryDamage {};

TEST_P(SalvageEveryTruncation, EveryTruncation) {
  for (std::size_t size = 0; size < file.size(); ++size) {
    const Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(size));
    ASSERT_EQ(mismatch(planSalvage(cut), [&](RecordSpan r) { return r.end <= size; }), "")
        << "cut at " << size;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, SalvageEveryDamage,
                         ::testing::Combine(::testing::Bool(), ::testing::Range(0, 4)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "Version1" : "Version2") +
                                  "Part" + std::to_string(std::get<1>(info.param));
                         });
INSTANTIATE_TEST_SUITE_P(Versions, SalvageEveryTruncation,
                         ::testing::Combine(::testing::Bool(), ::testing::Values(0)),
                         [](const auto& info) {
                           return std::get<0>(info.param) ? "Version1" : "Version2";
                         });

// 3500 subscribers over 99 profiles: chunks at 1640, 18030 and 34420 (the
// last of 2232 bytes), the trailing tag at 36658.
std::unique_ptr<Database> threeChunkDatabase() {
  auto database = std::make_unique<Database>();
  testing::fillFullDatabase(database->tables);
  database->tables.subscriberCount = 3500;
  return database;
}

struct SalvageCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  std::vector<std::string> report;
  bool written;       // a database can be built
  std::size_t kept;   // subscribers kept
};

TEST(Salvage, ReportsEachKindOfDamageAndWritesADatabaseThatChecksClean) {
  const SalvageCase cases[] = {
      {"nothing damaged", [](Bytes&) {}, {"nothing damaged"}, true, 3500},
      {"bytes after the trailing tag", [](Bytes& f) { f.insert(f.end(), {0, 0, 0}); },
       {"nothing damaged",
        "the 3 bytes after the trailing tag are no part of the database and are left out"},
       true, 3500},
      {"one chunk", [](Bytes& f) { f[2000] ^= 1; },
       {"damaged: subscriber chunk 0 record at offset 1640: check word 0xC42B stored, 0x00B0 computed",
        "subscriber chunk 1 record at offset 18030 found by resynchronising",
        "lost subscribers 0 to 1638 (1639), numbers below 33143",
        "kept the configuration block, 99 profiles and 1861 of 3500 subscribers"},
       true, 1861},
      {"two chunks", [](Bytes& f) { f[2000] ^= 1; f[20000] ^= 1; },
       {"damaged: subscriber chunk 0 record at offset 1640: check word 0xC42B stored, 0x00B0 computed",
        "damaged: subscriber chunk 1 record at offset 18030: check word 0x5F9C stored, 0xD899 computed",
        "subscriber chunk 2 record at offset 34420 found by resynchronising",
        "lost subscribers 0 to 3276 (3277), numbers below 77369",
        "kept the configuration block, 99 profiles and 223 of 3500 subscribers"},
       true, 223},
      {"the header", [](Bytes& f) { f[100] ^= 1; },
       {"damaged: header record at offset 16: check word 0x01A7 stored, 0x0047 computed",
        "subscriber chunk 0 record at offset 1640 found by resynchronising",
        "the header is damaged: no profile table or configuration block to trust, so no "
        "database is written",
        "3500 subscribers in intact chunks, for --subscribers-csv"},
       false, 3500},
      {"the leading tag", [](Bytes& f) { f[3] ^= 1; },
       {"damaged: leading tag record at offset 0: data length 65290 above the capacity 10",
        "header record at offset 16 found by resynchronising",
        "kept the configuration block, 99 profiles and 3500 of 3500 subscribers"},
       true, 3500},
      {"the trailing tag", [](Bytes& f) { f[f.size() - 3] ^= 1; },
       {"damaged: trailing tag record at offset 36658: check word 0xFC26 stored, 0xFC25 computed",
        "kept the configuration block, 99 profiles and 3500 of 3500 subscribers"},
       true, 3500},
      {"a length word", [](Bytes& f) { f[18030 + 2] ^= 0x55; },
       {"damaged: subscriber chunk 1 record at offset 18030: data length 50483 above the capacity "
        "16384",
        "subscriber chunk 2 record at offset 34420 found by resynchronising",
        "lost subscribers 1638 to 3276 (1639), numbers between 33089 and 77369",
        "kept the configuration block, 99 profiles and 1861 of 3500 subscribers"},
       true, 1861},
      {"bytes inserted between records",
       [](Bytes& f) { f.insert(f.begin() + 18030, {1, 2, 3, 4, 5}); },
       {"damaged: subscriber chunk 1 record at offset 18030: data length 60615 above the capacity "
        "16384",
        "subscriber chunk 1 record at offset 18035 found by resynchronising",
        "kept the configuration block, 99 profiles and 3500 of 3500 subscribers"},
       true, 3500},
  };
  const auto original = threeChunkDatabase();
  const Bytes sound = testing::fileBytesOf(*original);
  for (const SalvageCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = sound;
    c.damage(file);
    const SalvagePlan plan = planSalvage(file);
    EXPECT_EQ(salvageReport(plan), c.report);
    EXPECT_EQ(plan.kept.size(), c.kept);
    EXPECT_EQ(plan.everythingRecovered(), c.written && c.kept == 3500);

    Bytes recovered;
    ASSERT_EQ(recoveredDatabase(plan, file, recovered), c.written);
    if (!c.written) continue;
    const CheckReport check = checkDatabaseFile(recovered);
    EXPECT_TRUE(check.clean()) << checkReportText(check, "RECOVERED.QV2");
    auto read = std::make_unique<Database>();
    ASSERT_EQ(readDatabaseBytes(recovered, *read), statusOk);
    EXPECT_EQ(read->tables.subscriberCount, c.kept);
    EXPECT_EQ(read->tables.profileCount, 99);
    EXPECT_EQ(std::memcmp(read->tables.profiles.data(), original->tables.profiles.data(),
                          99 * sizeof(Profile)),
              0);
    for (std::size_t i = 0; i < c.kept; ++i)
      ASSERT_TRUE(sameSubscriber(read->tables.subscribers[i],
                                 original->tables.subscribers[plan.keptPositions[i]]))
          << i;
  }
}

// Recovered subscribers come out sorted by number, equal numbers in their
// order, and the block sealed, whatever order the damaged file held.
TEST(Salvage, SortsTheKeptSubscribersAndSealsTheBlock) {
  auto database = threeChunkDatabase();
  DatabaseTables& tables = database->tables;
  std::reverse(tables.subscribers.begin(), tables.subscribers.begin() + 3500);
  tables.subscribers[3499].number = tables.subscribers[3498].number;
  tables.subscribers[3499].id = 1;
  tables.subscribers[3498].id = 2;
  tables.config.setting2 = 9;  // unsealed
  Bytes file = testing::fileBytesOf(*database);
  file[2000] ^= 1;
  Bytes recovered;
  ASSERT_TRUE(recoveredDatabase(planSalvage(file), file, recovered));
  auto read = std::make_unique<Database>();
  ASSERT_EQ(readDatabaseBytes(recovered, *read), statusOk);
  ASSERT_EQ(read->tables.subscriberCount, 1861);
  for (std::size_t i = 1; i < 1861; ++i) {
    const std::int32_t before = read->tables.subscribers[i - 1].number;  // packed fields:
    const std::int32_t after = read->tables.subscribers[i].number;       // copied first
    ASSERT_LE(before, after);
  }
  EXPECT_EQ(read->tables.subscribers[0].id, 2);  // 3498 came before 3499
  EXPECT_EQ(read->tables.subscribers[1].id, 1);
  EXPECT_EQ(configIsIntact(read->tables.config), 1);
  EXPECT_EQ(read->tables.config.setting2, 9);
}

// A file that reads is written unchanged, a version-1 file as version 2.
TEST(Salvage, ASoundFileIsWrittenUnchangedAsVersion2) {
  const auto database = threeChunkDatabase();
  database->tables.config.setting2 = 9;  // unsealed, and left so
  const Bytes version2 = testing::fileBytesOf(*database);
  for (const bool version1 : {false, true}) {
    SCOPED_TRACE(version1 ? "version 1" : "version 2");
    const Bytes file = testing::fileBytesOf(*database, version1);
    const SalvagePlan plan = planSalvage(file);
    EXPECT_TRUE(plan.everythingRecovered());
    EXPECT_EQ(salvageReport(plan),
              std::vector<std::string>{version1 ? "nothing damaged; written as version 2"
                                                : "nothing damaged"});
    Bytes recovered;
    ASSERT_TRUE(recoveredDatabase(plan, file, recovered));
    if (!version1) {
      EXPECT_EQ(recovered, version2);
    }
    auto read = std::make_unique<Database>();
    ASSERT_EQ(readDatabaseBytes(recovered, *read), statusOk);
    EXPECT_EQ(read->tables.subscriberCount, 3500);
  }
}

}  // namespace
}  // namespace qv::qvdb
