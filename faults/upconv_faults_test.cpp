// upconv on a failing disk, with closed standard streams, and on images of
// random slots: the run fails with the right message and status -1, or
// succeeds with the complete file; an earlier NAME.QV2 is never lost and no
// temporary file stays behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "faults/file_checks.h"
#include "testsupport/run_program.h"
#include "faults/failing_calls.h"
#include "testsupport/database_images.h"
#include "testsupport/legacy_images.h"
#include "testsupport/temp_dir.h"
#include "upconv/legacy_converter.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

const std::string banner =
    "QV-410/420 Database Converter.\n"
    "Version 1.20 - QV-410 images to QV-420 database files.\n";
const std::string converted = banner + "Writing to: SITE.QV2\n";
const std::string writeError = converted + "File write error: SITE.QV2\n";
const std::string inputError = banner + "Input file error: IMAGE.410\n";
const Strings args = {"IMAGE.410", "site"};
const Strings bothFiles = {"IMAGE.410", "SITE.QV2"};

class UpconvFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    useImage(testing::fullLegacyImage());
    auto small = std::make_unique<Database>();
    testing::fillSmallDatabase(small->tables);
    ASSERT_EQ(testing::writeDatabaseFile(dir.file("EARLIER"), *small, false),
              statusOk);
    earlier = testing::readFileBytes(dir.file("EARLIER"));
    std::filesystem::remove(dir.file("EARLIER"));
  }

  void useImage(const LegacyImage& legacy) {
    image = legacy;
    testing::writeFileBytes(dir.file("IMAGE.410"), Bytes(image.begin(), image.end()));
    expected = std::make_unique<Database>();
    LegacyConverter("SITE", *expected, image).convert();
  }

  // The image, and an earlier SITE.QV2 that a failed run must leave alone.
  void restoreFiles() {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().filename() != "IMAGE.410")
        std::filesystem::remove_all(entry.path());
    testing::writeFileBytes(dir.file("SITE.QV2"), earlier);
  }

  testing::Conditions conditions() const {
    testing::Conditions conditions;
    conditions.workDir = dir.path().string();
    return conditions;
  }

  // SITE.QV2 holds the conversion of the image.
  ::testing::AssertionResult holdsConversion() const {
    const auto written = testing::readDatabaseFile(dir.file("SITE.QV2"));
    if (written == nullptr)
      return ::testing::AssertionFailure() << "SITE.QV2 does not read";
    if (!testing::sameContents(*written, *expected))
      return ::testing::AssertionFailure() << "SITE.QV2 is not the conversion";
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult holdsEarlier() const {
    if (testing::readFileBytes(dir.file("SITE.QV2")) != earlier)
      return ::testing::AssertionFailure() << "the earlier SITE.QV2 is lost";
    return ::testing::AssertionSuccess();
  }

  testing::TempDir dir;
  LegacyImage image;
  std::unique_ptr<Database> expected;
  Bytes earlier;
};

// Every open, read, write, flush, close and rename on the image, the
// database file, its temporary file and the directory fails in turn.
class UpconvFailingCall : public UpconvFaults,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(UpconvFailingCall, EachCallOnTheFilesFailsInTurn) {
  testing::FileRun run;
  run.conditions = conditions();
  run.program = UPCONV_PROGRAM;
  run.args = args;
  run.input = "IMAGE.410";
  run.output = "SITE.QV2";
  run.succeeded = converted;
  run.inputFailed = inputError;
  run.outputFailed = writeError;
  run.entries = bothFiles;
  run.restore = [this] { restoreFiles(); };
  run.holdsNew = [this] { return holdsConversion(); };
  run.holdsEarlier = [this] { return holdsEarlier(); };
  testing::failEachCallInTurn(run, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Calls, UpconvFailingCall,
                         ::testing::Values("openat", "read", "write", "fsync",
                                           "close", "renameat"));

// The disk fills at every interesting point of the 12635-byte file of the
// full image: before the first byte, inside the first record, at the sizes
// of common buffers, part-way and one byte short of the end; and around the
// 774 bytes of the file of an image without subscribers. An exact fit
// succeeds.
TEST_F(UpconvFaults, DiskFillsPartWay) {
  const LegacyImage full = testing::fullLegacyImage();
  const LegacyImage empty{};
  struct Case {
    const LegacyImage& image;
    rlim_t limit;
    bool fits;
  } cases[] = {{full, 0, false},     {full, 1, false},      {full, 15, false},
               {full, 16, false},    {full, 17, false},     {full, 1000, false},
               {full, 4095, false},  {full, 4096, false},   {full, 5000, false},
               {full, 8191, false},  {full, 8192, false},   {full, 8193, false},
               {full, 12634, false}, {full, 12635, true},   {full, 1u << 20, true},
               {empty, 100, false},  {empty, 773, false},   {empty, 774, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << (&c.image == &full ? "full image, " : "no subscribers, ")
                 << c.limit);
    if (image != c.image) useImage(c.image);
    restoreFiles();
    testing::Conditions limited = conditions();
    limited.fileSizeLimit = c.limit;
    const testing::ProgramResult result =
        testing::runUnder(limited, UPCONV_PROGRAM, args);
    EXPECT_EQ(testing::entriesOf(dir.path()), bothFiles);
    EXPECT_EQ(result.standardOutput, "");
    if (c.fits) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.standardError, converted);
      EXPECT_TRUE(holdsConversion());
    } else {
      EXPECT_EQ(result.exitStatus, 255);
      EXPECT_EQ(result.standardError, writeError);
      EXPECT_TRUE(holdsEarlier());
    }
  }
}

// With descriptor 2 closed the database file could get it; the messages must
// not land there, nor in any other file.
TEST_F(UpconvFaults, StandardStreamsClosed) {
  struct Case {
    const char* what;
    Strings args;
    int status;
  } cases[] = {
      {"converts", {"IMAGE.410", "site"}, 0},
      {"bad name", {"IMAGE.410", "9site"}, 255},
      {"missing image", {"NONE.410", "site"}, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restoreFiles();
    testing::Conditions closed = conditions();
    closed.standardStreamsClosed = true;
    EXPECT_EQ(testing::runUnder(closed, UPCONV_PROGRAM, c.args).exitStatus,
              c.status);
    EXPECT_EQ(testing::entriesOf(dir.path()), bothFiles);
    EXPECT_EQ(testing::readFileBytes(dir.file("IMAGE.410")),
              Bytes(image.begin(), image.end()));
    if (c.status == 0)
      EXPECT_TRUE(holdsConversion());
    else
      EXPECT_TRUE(holdsEarlier());
  }
}

// Slots full of random bytes, each occupied: every one becomes a subscriber.
TEST_F(UpconvFaults, ImagesOfRandomSlots) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    useImage(testing::randomSlotsImage(seed));
    restoreFiles();
    const testing::ProgramResult result =
        testing::runUnder(conditions(), UPCONV_PROGRAM, args);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, converted);
    EXPECT_EQ(expected->tables.subscriberCount, legacySlotCount);
    EXPECT_TRUE(holdsConversion());
  }
}

}  // namespace
}  // namespace qv
