// Both programs under valgrind's memcheck, on the bundled sample and on the
// largest databases they meet: no memory error and no leak of any kind.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "faults/file_checks.h"
#include "testsupport/run_program.h"
#include "testsupport/database_images.h"
#include "testsupport/legacy_images.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

class UnderMemcheck : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef QV_SANITIZED
    GTEST_SKIP() << "memcheck cannot run a sanitizer build";
#endif
    testing::Conditions probe;
    probe.workDir = dir.path().string();
    if (testing::runUnder(probe, "valgrind", {"--version"}).exitStatus != 0)
      GTEST_SKIP() << "valgrind is not installed";
    // Older releases cannot read the debug information of every compiler
    // (clang 14's DWARF 5) and give up before the program starts.
    probe.wrapper = {"valgrind", "-q"};
    if (testing::runUnder(probe, MEMCHECK_DBLIST, {}).standardError.find(
            "debuginfo reader") != std::string::npos)
      GTEST_SKIP() << "valgrind cannot read this build's debug information";
  }

  // The program's own messages, and nothing from memcheck.
  void expectClean(const std::string& program, const std::vector<std::string>& args,
                   const std::string& messages) {
    testing::Conditions conditions;
    conditions.workDir = dir.path().string();
    conditions.wrapper = {"valgrind", "-q", "--error-exitcode=99",
                          "--leak-check=full", "--show-leak-kinds=all",
                          "--errors-for-leak-kinds=all"};
    const testing::ProgramResult result =
        testing::runUnder(conditions, program, args);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, messages);
  }

  testing::TempDir dir;
};

const std::string upconvBanner =
    "QV-410/420 Database Converter.\n"
    "Version 1.20 - QV-410 images to QV-420 database files.\n";
const std::string dblistBanner =
    "QV-420 Database Text Converter.\n"
    "Version 1.20 - text listing of QV-420 database files\n";

TEST_F(UnderMemcheck, BundledSample) {
  expectClean(MEMCHECK_UPCONV, {QV_SOURCE_DIR "/samples/SAMPLE.410", "sample"},
              upconvBanner + "Writing to: SAMPLE.QV2\n");
  expectClean(MEMCHECK_DBLIST, {"sample"},
              dblistBanner + "Conversion completed: SAMPLE.TXT\n");
}

// upconv at its largest: every slot occupied, 96 profiles. dblist at the
// tables' capacities: 4096 subscribers, 99 profiles.
TEST_F(UnderMemcheck, FullTables) {
  const LegacyImage image = testing::fullLegacyImage();
  testing::writeFileBytes(dir.file("FULL.410"), Bytes(image.begin(), image.end()));
  expectClean(MEMCHECK_UPCONV, {"FULL.410", "convert"},
              upconvBanner + "Writing to: CONVERT.QV2\n");

  auto database = std::make_unique<Database>();
  testing::fillFullDatabase(database->tables);
  ASSERT_EQ(testing::writeDatabaseFile(dir.file("FULL.QV2"), *database, false),
            statusOk);
  expectClean(MEMCHECK_DBLIST, {"full"},
              dblistBanner + "Conversion completed: FULL.TXT\n");
}

}  // namespace
}  // namespace qv
