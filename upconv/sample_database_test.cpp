// The database file of the bundled sample is the same on every host.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "db/record_stream.h"
#include "db/system_config.h"
#include "testsupport/hex_file.h"
#include "testsupport/run_program.h"
#include "testsupport/file_contents.h"
#include "testsupport/temp_dir.h"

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

}  // namespace
}  // namespace qv
