// The whole check report, text and JSON, against golden files.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "qvdb/check.h"
#include "testsupport/database_file_bytes.h"
#include "testsupport/file_contents.h"
#include "testsupport/hex_file.h"

namespace qv::qvdb {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The full database (three chunks) with the middle chunk damaged, a finding
// in a profile, and the file cut inside the trailing tag.
Bytes damagedFullFile() {
  auto database = std::make_unique<Database>();
  testing::fillFullDatabase(database->tables);
  database->tables.profiles[4].type = 7;
  Bytes file = testing::fileBytesOf(*database);
  file[1640 + 16390 + 100] ^= 0x08;  // chunk 1 data
  file.resize(file.size() - 5);
  return file;
}

struct GoldenCase {
  const char* name;  // the golden files are testdata/<name>.txt and .json
  std::function<Bytes()> file;
};

TEST(CheckReport, MatchesTheGoldenReports) {
  const GoldenCase cases[] = {
      {"sample_check",
       [] { return testing::readHexFile(QV_SOURCE_DIR "/upconv/testdata/sample_database.hex"); }},
      {"damaged_check", damagedFullFile},
  };
  for (const GoldenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckReport report = checkDatabaseFile(c.file());
    const std::string golden = std::string(QV_SOURCE_DIR "/qvdb/testdata/") + c.name;
    EXPECT_EQ(checkReportText(report, "SITE.QV2"), testing::readFileText(golden + ".txt"));
    EXPECT_EQ(checkReportJson(report, "SITE.QV2"), testing::readFileText(golden + ".json"));
  }
}

}  // namespace
}  // namespace qv::qvdb
