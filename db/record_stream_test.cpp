#include "db/record_stream.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "db/scramble.h"
#include "testsupport/file_contents.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

class RecordStream : public ::testing::Test {
 protected:
  // Writes the given records into one file and returns its bytes.
  Bytes writeRecords(const std::vector<Bytes>& records) {
    {
      oqvstr out(path.c_str());
      for (const Bytes& record : records) {
        EXPECT_EQ(out.writeRecord(record.data(),
                                  static_cast<std::uint16_t>(record.size())),
                  statusOk);
      }
    }
    return testing::readFileBytes(path);
  }

  Status readOne(const Bytes& file, Bytes& data, std::uint16_t capacity,
                 std::uint16_t& length) {
    testing::writeFileBytes(path, file);
    iqvstr in(path.c_str());
    data.assign(capacity, 0);
    return in.readRecord(data.data(), capacity, length);
  }

  testing::TempDir dir;
  std::string path = dir.file("records.bin");
};

TEST_F(RecordStream, EmptyRecordTakesSixBytesAndReadsBack) {
  const Bytes file = writeRecords({{}});
  ASSERT_EQ(file.size(), 6u);
  EXPECT_EQ(file[0], recordSeed & 0xFF);
  EXPECT_EQ(file[1], recordSeed >> 8);

  Bytes data;
  std::uint16_t length = 99;
  EXPECT_EQ(readOne(file, data, 10, length), statusOk);
  EXPECT_EQ(length, 0);
}

TEST_F(RecordStream, RecordFramingOfAKnownRecord) {
  // Derive the expected bytes step by step from the framing rules.
  const Bytes data = {0x00, 0x41, 0xFF};
  Bytes expected = {recordSeed & 0xFF, recordSeed >> 8};
  std::uint16_t key = recordSeed;
  Bytes scrambled = {3, 0, 0x00, 0x41, 0xFF};
  for (std::uint8_t& p : scrambled) {
    const auto s = static_cast<std::uint8_t>(
        static_cast<std::uint8_t>(p + byteAddend) ^ (key & 0xFF));
    key = static_cast<std::uint16_t>(
        ((key << keyRotation) | (key >> (16 - keyRotation))) + s);
    p = s;
  }
  expected.insert(expected.end(), scrambled.begin(), scrambled.end());
  expected.push_back(key & 0xFF);
  expected.push_back(key >> 8);
  EXPECT_EQ(writeRecords({data}), expected);
}

TEST_F(RecordStream, EqualRecordsGiveEqualBytes) {
  const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8};
  const Bytes file = writeRecords({data, data});
  ASSERT_EQ(file.size(), 2 * (data.size() + recordFramingSize));
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + 14, file.begin() + 14));
}

TEST_F(RecordStream, RecordsOfManySizesRoundTrip) {
  std::vector<Bytes> records;
  for (std::size_t size : {0u, 1u, 2u, 255u, 256u, 16384u, 65535u}) {
    Bytes record(size);
    std::iota(record.begin(), record.end(), static_cast<std::uint8_t>(size));
    records.push_back(record);
  }
  writeRecords(records);
  iqvstr in(path.c_str());
  Bytes data(65535);
  for (const Bytes& record : records) {
    SCOPED_TRACE(record.size());
    std::uint16_t length = 0;
    ASSERT_EQ(in.readRecord(data.data(), 65535, length), statusOk);
    ASSERT_EQ(length, record.size());
    EXPECT_TRUE(std::equal(record.begin(), record.end(), data.begin()));
  }
  std::uint16_t length = 0;
  EXPECT_EQ(in.readRecord(data.data(), 65535, length), statusFailed);
}

TEST_F(RecordStream, AnySeedReadsWhenTheRecordWasMadeFromIt) {
  const Bytes plain = {0x10, 0x20, 0x30};
  for (std::uint16_t seed : {0x0000, 0x1234, 0xFFFF}) {
    SCOPED_TRACE(seed);
    Bytes run = {3, 0, 0x10, 0x20, 0x30};
    std::uint16_t key = seed;
    scrambleBytes(key, run.data(), run.size());
    Bytes file = {static_cast<std::uint8_t>(seed),
                  static_cast<std::uint8_t>(seed >> 8)};
    file.insert(file.end(), run.begin(), run.end());
    file.push_back(static_cast<std::uint8_t>(key));
    file.push_back(static_cast<std::uint8_t>(key >> 8));

    Bytes data;
    std::uint16_t length = 0;
    ASSERT_EQ(readOne(file, data, 3, length), statusOk);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 3), plain);
  }
}

TEST_F(RecordStream, DamageAnywhereInLengthDataOrCheckWordFails) {
  const Bytes file = writeRecords({{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}});
  for (std::size_t offset = 2; offset < file.size(); ++offset) {
    for (std::uint8_t bit = 1; bit != 0; bit = static_cast<std::uint8_t>(bit << 1)) {
      SCOPED_TRACE(::testing::Message() << offset << "/" << int(bit));
      Bytes damaged = file;
      damaged[offset] ^= bit;
      Bytes data;
      std::uint16_t length = 0;
      EXPECT_EQ(readOne(damaged, data, 64, length), statusFailed);
    }
  }
}

TEST_F(RecordStream, FileEndingInsideARecordFails) {
  const Bytes file = writeRecords({{1, 2, 3, 4}});
  for (std::size_t size = 0; size < file.size(); ++size) {
    SCOPED_TRACE(size);
    Bytes data;
    std::uint16_t length = 0;
    EXPECT_EQ(readOne(Bytes(file.begin(), file.begin() + size), data, 64,
                      length),
              statusFailed);
  }
}

TEST_F(RecordStream, LengthAboveCapacityFailsWithTheLengthSet) {
  const Bytes file = writeRecords({Bytes(11, 0x42)});
  Bytes data;
  std::uint16_t length = 0;
  EXPECT_EQ(readOne(file, data, 10, length), statusFailed);
  EXPECT_EQ(length, 11);
  EXPECT_EQ(data, Bytes(10, 0));  // no data byte was read
}

TEST_F(RecordStream, WritingToAStreamThatFailedToOpenWritesNothing) {
  const std::string missing = dir.file("no/such/dir/file.bin");
  oqvstr out(missing.c_str());
  const std::uint8_t data[1] = {0};
  EXPECT_EQ(out.writeRecord(data, 1), statusFailed);
  EXPECT_FALSE(std::filesystem::exists(missing));

  iqvstr in(missing.c_str());
  std::uint8_t buffer[4];
  std::uint16_t length = 0;
  EXPECT_EQ(in.readRecord(buffer, 4, length), statusFailed);
}

TEST_F(RecordStream, WriteScrambledLeavesTheCallersBytesAlone) {
  oqvstr out(path.c_str());
  const Bytes original = {1, 2, 3};
  Bytes data = original;
  out.key = recordSeed;
  EXPECT_EQ(out.writeScrambled(data.data(), 3), statusOk);
  EXPECT_EQ(data, original);
}

}  // namespace
}  // namespace qv
