// qvdb salvage as a technician runs it, in a temporary directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "db/database.h"
#include "testsupport/database_file_bytes.h"
#include "testsupport/file_contents.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "qvdb/program_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

class SalvageCommand : public testing::QvdbProgramTest {
 protected:
  void SetUp() override {
    auto database = std::make_unique<Database>();
    testing::fillFullDatabase(database->tables);
    sound = testing::fileBytesOf(*database);
  }

  void writeInput(const Bytes& bytes) { testing::writeFileBytes(dir.file("SITE.QV2"), bytes); }

  std::string lines(const std::vector<std::string>& messages) {
    std::string text;
    for (const std::string& message : messages) text += message + "\n";
    return text;
  }

  Bytes sound;  // 4096 subscribers: chunks at 1640, 18030 and 34420
};

TEST_F(SalvageCommand, ASoundFileIsWrittenAsItWasAndExitsZero) {
  writeInput(sound);
  const testing::ProgramResult result = run({"salvage", "SITE.QV2", "-o", "OUT.QV2"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError,
            lines({"qvdb: SITE.QV2: nothing damaged", "qvdb: OUT.QV2: written"}));
  EXPECT_EQ(testing::readFileBytes(dir.file("OUT.QV2")), sound);
}

TEST_F(SalvageCommand, ADamagedChunkIsDroppedAndTheRestChecksClean) {
  Bytes damaged = sound;
  damaged[20000] ^= 0x04;  // chunk 1
  writeInput(damaged);
  const testing::ProgramResult result = run({"salvage", "SITE.QV2", "-o", "OUT.QV2"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardError.find(
                "qvdb: SITE.QV2: damaged: subscriber chunk 1 record at offset 18030: check word "),
            std::string::npos)
      << result.standardError;
  EXPECT_NE(result.standardError.find("qvdb: SITE.QV2: lost subscribers 1638 to 3276 (1639)"),
            std::string::npos);
  EXPECT_TRUE(result.standardError.ends_with(
      "qvdb: SITE.QV2: kept the configuration block, 99 profiles and 2457 of 4096 subscribers\n"
      "qvdb: OUT.QV2: written\n"))
      << result.standardError;
  EXPECT_EQ(testing::readFileBytes(dir.file("SITE.QV2")), damaged);
  const testing::ProgramResult check = run({"check", "OUT.QV2"});
  EXPECT_EQ(check.exitStatus, 0) << check.standardOutput;
}

TEST_F(SalvageCommand, ADamagedHeaderGivesOnlyTheIntactSubscribersAsCsv) {
  Bytes damaged = sound;
  damaged[100] ^= 0x04;
  writeInput(damaged);
  const testing::ProgramResult result =
      run({"salvage", "SITE.QV2", "-o", "OUT.QV2", "--subscribers-csv", "subscribers.csv"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_NE(result.standardError.find("so no database is written\n"), std::string::npos);
  EXPECT_TRUE(result.standardError.ends_with(
      "qvdb: subscribers.csv: 4096 intact subscribers written\n"))
      << result.standardError;
  EXPECT_FALSE(fs::exists(dir.path() / "OUT.QV2"));
  const Bytes csv = testing::readFileBytes(dir.file("subscribers.csv"));
  const std::string text(csv.begin(), csv.end());
  EXPECT_EQ(text.rfind("number,", 0), 0u) << text.substr(0, 80);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4097);
}

TEST_F(SalvageCommand, RefusesToWriteOverItsInputOrWithoutAnOutput) {
  writeInput(sound);
  const testing::ProgramResult over = run({"salvage", "SITE.QV2", "-o", "SITE.QV2"});
  EXPECT_EQ(over.exitStatus, 1);
  EXPECT_TRUE(over.standardError.ends_with(
      "qvdb: SITE.QV2: is the input file; refusing to write over it\n"));
  EXPECT_EQ(testing::readFileBytes(dir.file("SITE.QV2")), sound);

  struct Usage {
    std::vector<std::string> args;
    std::string message;
  };
  std::vector<Usage> usage = {
      {{"salvage", "SITE.QV2"}, "qvdb: salvage needs -o FILE, --subscribers-csv FILE or both\n"},
      {{"salvage", "SITE.QV2", "-o", "X", "--subscribers-csv", "X"},
       "qvdb: -o and --subscribers-csv name the same file\n"},
      // Neither file exists yet: the second write would replace the first.
      {{"salvage", "SITE.QV2", "-o", "X", "--subscribers-csv", "./X"},
       "qvdb: -o and --subscribers-csv name the same file\n"},
      {{"salvage", "SITE.QV2", "-o", "sub/../X", "--subscribers-csv", "X"},
       "qvdb: -o and --subscribers-csv name the same file\n"},
  };
  fs::create_directory(dir.path() / "sub");
  // A dangling link that names the new file X, where the host has links
  // (Wine has none).
  std::error_code noLinks;
  fs::create_symlink("X", dir.path() / "LINK", noLinks);
  if (!noLinks)
    usage.push_back({{"salvage", "SITE.QV2", "-o", "LINK", "--subscribers-csv", "X"},
                     "qvdb: -o and --subscribers-csv name the same file\n"});
  for (const auto& c : usage) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const testing::ProgramResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardError, c.message + "Run 'qvdb salvage --help' for its options.\n");
    EXPECT_FALSE(fs::exists(dir.path() / "X"));
    fs::remove(dir.path() / "X");
  }
}

}  // namespace
}  // namespace qv
