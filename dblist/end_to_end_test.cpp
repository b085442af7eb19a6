// Images through both programs, as the README's run does it: the bundled
// sample, and one whose subscribers share their numbers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/record_stream.h"
#include "dblist/report_writer.h"
#include "legacyimage/legacy_image_builder.h"
#include "testsupport/file_contents.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

// The listing ReportWriter makes of a database file.
std::string listingOf(const std::string& path) {
  const auto database = std::make_unique<Database>();
  iqvstr in(path.c_str());
  if (database->readDatabase(in) != statusOk) return "unreadable";
  std::string listing;
  ReportWriter writer(*database, listing);
  return writer.writeReport() == statusOk ? listing : "unwritten";
}

TEST(EndToEnd, SampleImageConvertsAndLists) {
  testing::TempDir dir;
  const testing::ProgramResult converted = testing::runProgram(
      UPCONV_PROGRAM, {QV_SOURCE_DIR "/samples/SAMPLE.410", "sample"},
      dir.path().string());
  ASSERT_EQ(converted.exitStatus, 0) << converted.standardError;

  const testing::ProgramResult listed =
      testing::runProgram(DBLIST_PROGRAM, {"sample"}, dir.path().string());
  EXPECT_EQ(listed.exitStatus, 0);
  EXPECT_EQ(listed.standardOutput, "");
  EXPECT_EQ(listed.standardError,
            "QV-420 Database Text Converter.\n"
            "Version 1.20 - text listing of QV-420 database files\n"
            "Conversion completed: SAMPLE.TXT\n");

  // Every line ends in CR LF, and it is the whole listing of the database
  // that upconv wrote.
  const std::string listing = testing::readFileText(dir.file("SAMPLE.TXT"));
  std::string lines;
  std::string crLf;
  for (char c : listing) {
    if (c != '\r') lines += c;
  }
  for (char c : lines) {
    if (c == '\n') crLf += '\r';
    crLf += c;
  }
  EXPECT_EQ(listing, crLf);
  EXPECT_EQ(listing, listingOf(dir.file("SAMPLE.QV2")));

  // What the sample holds: 40 converted slots with the id 0x21, sorted by
  // number, units out of service marked OFF.
  EXPECT_EQ(lines.rfind("QV-420 Configuration Database\nSubscribers:  40 ", 0),
            0u);
  for (const char* line : {"\n    1 33 0001       ", "\n   07 33 0007      ",
                           "\n  007 33 0007      ", "\n  103 33 0103 OFF  ",
                           "\n12345 33 1234      ", "\n99999 33 9999 OFF  "})
    EXPECT_NE(lines.find(line), std::string::npos) << line;
  EXPECT_LT(lines.find("\n   07 33"), lines.find("\n  007 33"));
  EXPECT_LT(lines.find("\n  007 33"), lines.find("\n  100 33"));
}

// Two hundred slots share eight numbers. A sort that is not stable leaves
// equal numbers in whatever order its C library makes, and the Windows C
// runtime makes another than the GNU one; stable, every host lists them in
// the order of their slots. The page column shows the slot. The golden list
// was written by this test on Linux and checked line by line: numbers
// ascend, and so do the pages within each number.
TEST(EndToEnd, RepeatedNumbersListInSlotOrderOnEveryHost) {
  const char* const numbers[] = {"7", "00", "123", "99999",
                                 "0", "42", "5",   "3210"};
  LegacyImageBuilder builder;
  for (std::size_t i = 0; i < 200; ++i) {
    builder.slot(i, LegacyEntry{static_cast<std::uint8_t>(i % 3 + 1),
                                static_cast<std::uint8_t>(i % 8), false, false,
                                i % 4 != 0, numbers[(i * 5 + i / 13) % 8],
                                static_cast<std::uint16_t>(i)});
  }
  testing::TempDir dir;
  const std::vector<std::uint8_t> image(builder.image().begin(),
                                        builder.image().end());
  ASSERT_TRUE(testing::writeFileBytes(dir.file("REPEATS.410"), image));
  const testing::ProgramResult converted = testing::runProgram(
      UPCONV_PROGRAM, {"REPEATS.410", "repeats"}, dir.path().string());
  ASSERT_EQ(converted.exitStatus, 0) << converted.standardError;
  const testing::ProgramResult listed =
      testing::runProgram(DBLIST_PROGRAM, {"repeats"}, dir.path().string());
  ASSERT_EQ(listed.exitStatus, 0) << listed.standardError;

  std::string lines;
  for (char c : testing::readFileText(dir.file("REPEATS.TXT")))
    if (c != '\r') lines += c;
  const std::size_t list = lines.find("--- Subscribers List ---\n");
  ASSERT_NE(list, std::string::npos);
  EXPECT_EQ(lines.substr(list),
            testing::readFileText(QV_SOURCE_DIR "/dblist/testdata/repeated_numbers_list.txt"));
}

}  // namespace
}  // namespace qv
