// The bundled sample through both programs, as the README's run does it.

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
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

std::string readText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = testing::readFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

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
  const std::string listing = readText(dir.file("SAMPLE.TXT"));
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

}  // namespace
}  // namespace qv
