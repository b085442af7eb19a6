// The bundled sample as converted: the same database file on every host,
// with every kind of subscriber a site holds.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "codec/subscriber_number.h"
#include "db/record_stream.h"
#include "db/system_config.h"
#include "legacyimage/sample_image.h"
#include "testsupport/hex_file.h"
#include "testsupport/run_program.h"
#include "testsupport/file_contents.h"
#include "testsupport/temp_dir.h"
#include "upconv/legacy_converter.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies a database file record by record with the creation time of its
// configuration block set to 0 and the block sealed again. The creation
// time is the one field that differs between two runs; since the scrambling
// key runs on through the record, it changes bytes after it too.
void copyWithoutCreationTime(const std::string& from, const std::string& to) {
  iqvstr in(from.c_str());
  oqvstr out(to.c_str());
  Bytes data(65535);
  std::uint16_t length = 0;
  for (int record = 0;
       in.readRecord(data.data(), 65535, length) == statusOk; ++record) {
    if (record == 1) {  // the header: counts, then the configuration block
      ASSERT_GE(length, 4 + sizeof(SystemConfig));
      SystemConfig config;
      std::memcpy(&config, data.data() + 4, sizeof config);
      config.createdAt = 0;
      sealConfig(config);
      std::memcpy(data.data() + 4, &config, sizeof config);
    }
    ASSERT_EQ(out.writeRecord(data.data(), length), statusOk);
  }
}

TEST(SampleDatabase, SameBytesOnEveryHost) {
  testing::TempDir dir;
  const testing::ProgramResult result = testing::runProgram(
      UPCONV_PROGRAM, {QV_SOURCE_DIR "/samples/SAMPLE.410", "sample"},
      dir.path().string());
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  copyWithoutCreationTime(dir.file("SAMPLE.QV2"), dir.file("TIMELESS.QV2"));
  EXPECT_EQ(testing::readFileBytes(dir.file("TIMELESS.QV2")),
            testing::readHexFile(QV_SOURCE_DIR "/upconv/testdata/sample_database.hex"));
}

// The sample is meant to show every kind of subscriber a site holds.
TEST(SampleImage, CoversTheSpreadOfARealSite) {
  const LegacyImage image = sampleLegacyImage();
  auto database = std::make_unique<Database>();
  LegacyConverter("SAMPLE", *database, image).convert();
  const DatabaseTables& tables = database->tables;
  EXPECT_GE(tables.subscriberCount, 24);

  std::set<int> types, callLimits, line2, restricted, enabled, numberLengths,
      pageLengths;
  for (std::uint16_t i = 0; i < tables.subscriberCount; ++i) {
    const Subscriber& subscriber = tables.subscribers[i];
    const Profile& profile = tables.profiles[subscriber.profile];
    types.insert(profile.type);
    callLimits.insert(profile.callLimit);
    line2.insert(profile.options & optionLine2);
    restricted.insert(profile.restrictedPrefixMask);
    enabled.insert(subscriber.enabled);
    char digits[12];
    formatSubscriberNumber(subscriber.number, digits);
    numberLengths.insert(static_cast<int>(std::strlen(digits)));
    pageLengths.insert(
        static_cast<int>(std::to_string(std::int16_t{subscriber.page}).size()));
  }
  EXPECT_EQ(types, (std::set<int>{0, 1, 2}));
  EXPECT_GE(callLimits.size(), 5u);
  EXPECT_EQ(line2.size(), 2u);
  EXPECT_EQ(restricted.size(), 2u);
  EXPECT_EQ(enabled, (std::set<int>{0, 1}));
  EXPECT_EQ(numberLengths, (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(pageLengths, (std::set<int>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace qv
