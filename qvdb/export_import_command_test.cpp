// qvdb export and qvdb import, run as built in a temporary directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/database_bytes.h"
#include "testsupport/database_file_bytes.h"
#include "testsupport/file_contents.h"
#include "testsupport/hex_file.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "qvdb/program_test.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::string goldenText(const std::string& name) {
  std::ifstream in(QV_SOURCE_DIR "/exchange/testdata/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class QvdbExchange : public testing::QvdbProgramTest {
 protected:
  std::string text(const std::string& name) {
    const Bytes bytes = testing::readFileBytes(dir.file(name));
    return {bytes.begin(), bytes.end()};
  }
  void put(const std::string& name, const std::string& contents) {
    testing::writeFileBytes(dir.file(name), Bytes(contents.begin(), contents.end()));
  }
  Bytes writeSample() {
    const Bytes bytes =
        testing::readHexFile(QV_SOURCE_DIR "/upconv/testdata/sample_database.hex");
    testing::writeFileBytes(dir.file("SAMPLE.QV2"), bytes);
    return bytes;
  }
};

TEST_F(QvdbExchange, ExportWritesTheDocumentAndEachTable) {
  writeSample();
  const testing::ProgramResult json = run({"export", "SAMPLE.QV2"});
  EXPECT_EQ(json.exitStatus, 0);
  EXPECT_EQ(json.standardError, "");
  EXPECT_EQ(json.standardOutput, goldenText("sample.json"));

  for (const char* table : {"subscribers", "profiles", "prefixes"}) {
    SCOPED_TRACE(table);
    const std::string out = std::string(table) + ".csv";
    const testing::ProgramResult csv =
        run({"export", "--format", "csv", "--table", table, "-o", out, "sample.qv2"});
    EXPECT_EQ(csv.exitStatus, 0);
    EXPECT_EQ(csv.standardOutput, "");
    EXPECT_EQ(text(out), goldenText(std::string("sample_") + table + ".csv"));
  }
  EXPECT_EQ(run({"export", "--format", "csv", "-o", "default.csv", "SAMPLE.QV2"}).exitStatus, 0);
  EXPECT_EQ(text("default.csv"), goldenText("sample_subscribers.csv"));
}

TEST_F(QvdbExchange, ExportOfAFileThatDoesNotReadGivesCheckFirstReasonAndNoFile) {
  Bytes file = writeSmallDatabase("SITE.QV2");
  file.resize(803);
  testing::writeFileBytes(dir.file("SITE.QV2"), file);
  for (const char* format : {"json", "csv"}) {
    SCOPED_TRACE(format);
    const testing::ProgramResult result =
        run({"export", "--format", format, "-o", "out.txt", "SITE.QV2"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
              "qvdb: SITE.QV2: file ends at offset 803 where the trailing tag record should begin\n");
    EXPECT_FALSE(fs::exists(dir.path() / "out.txt"));
  }
}

TEST_F(QvdbExchange, ImportGivesBackTheFileThatWasExported) {
  const Bytes sample = writeSample();
  ASSERT_EQ(run({"export", "SAMPLE.QV2", "-o", "sample.json"}).exitStatus, 0);
  const testing::ProgramResult json = run({"import", "sample.json", "-o", "BACK.QV2"});
  EXPECT_EQ(json.exitStatus, 0);
  EXPECT_EQ(json.standardError, "");
  EXPECT_EQ(testing::readFileBytes(dir.file("BACK.QV2")), sample);

  for (const char* table : {"subscribers", "profiles", "prefixes"})
    ASSERT_EQ(run({"export", "SAMPLE.QV2", "--format", "csv", "--table", table, "-o",
                   std::string(table) + ".csv"})
                  .exitStatus,
              0);
  const testing::ProgramResult csv =
      run({"import", "--subscribers", "subscribers.csv", "--profiles", "profiles.csv",
           "--prefixes", "prefixes.csv", "--base", "SAMPLE.QV2", "-o", "CSV.QV2"});
  EXPECT_EQ(csv.exitStatus, 0);
  EXPECT_EQ(csv.standardError, "");
  EXPECT_EQ(testing::readFileBytes(dir.file("CSV.QV2")), sample);
}

TEST_F(QvdbExchange, BadInputIsReportedInFullAndNothingIsWritten) {
  const Bytes earlier = writeSmallDatabase("TARGET.QV2");
  ASSERT_EQ(run({"export", "TARGET.QV2", "-o", "site.json"}).exitStatus, 0);
  std::string document = text("site.json");
  document.replace(document.find("\"id\": 12"), 8, "\"id\": 512");
  document.replace(document.find("\"Group\""), 7, "\"Simplex\"");
  put("bad.json", document);
  const testing::ProgramResult json = run({"import", "bad.json", "-o", "TARGET.QV2"});
  EXPECT_EQ(json.exitStatus, 1);
  EXPECT_EQ(json.standardError,
            "bad.json:63:18: unknown call type \"Simplex\" (known: Half-Duplex, Full-Duplex, Group)\n"
            "bad.json:67:30: \"id\" is 512, outside 0 to 255\n"
            "qvdb: TARGET.QV2: not written: 2 errors\n");
  EXPECT_EQ(testing::readFileBytes(dir.file("TARGET.QV2")), earlier);

  put("s.csv", "number,profile\r\n12a,1\r\n'7,9\r\n");
  const testing::ProgramResult csv = run({"import", "--subscribers", "s.csv", "-o", "TARGET.QV2"});
  EXPECT_EQ(csv.exitStatus, 1);
  EXPECT_EQ(csv.standardError,
            "s.csv:2:1: a subscriber number is 1 to 5 digits, not \"12a\"\n"
            "s.csv:3:4: profile 9 is not in the profile table, which has profiles 1 to 1\n"
            "qvdb: TARGET.QV2: not written: 2 errors\n");
  EXPECT_EQ(testing::readFileBytes(dir.file("TARGET.QV2")), earlier);
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("TARGET.QV2."), std::string::npos)
        << "temporary file left: " << entry.path();
}

TEST_F(QvdbExchange, CsvWithoutBaseMakesANewDatabaseNamedAfterItsFile) {
  put("s.csv", "number,enabled\n=\"042\",yes\n'7,no\n");
  const testing::ProgramResult result =
      run({"import", "--subscribers", "s.csv", "-o", "north2.qv2"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  auto database = std::make_unique<Database>();
  ASSERT_EQ(readDatabaseBytes(testing::readFileBytes(dir.file("north2.qv2")), *database), statusOk);
  EXPECT_EQ(std::string(database->tables.config.systemName, 8), std::string("NORTH\0\0\0", 8));
  EXPECT_EQ(configIsIntact(database->tables.config), 1);
  ASSERT_EQ(database->tables.subscriberCount, 2);
  EXPECT_EQ(+database->tables.subscribers[0].number, 8);    // "7"; + copies the packed field
  EXPECT_EQ(+database->tables.subscribers[1].number, 153);  // "042"
  EXPECT_EQ(database->tables.profileCount, 1);
}

TEST_F(QvdbExchange, ImportNeverWritesOverOneOfItsInputs) {
  const Bytes base = writeSmallDatabase("BASE.QV2");
  put("s.csv", "number\n1\n");
  ASSERT_EQ(run({"export", "BASE.QV2", "-o", "base.json"}).exitStatus, 0);
  const std::string document = text("base.json");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"import", "base.json", "-o", "base.json"},
       "qvdb: base.json: is the input file base.json; refusing to write over it\n"},
      {{"import", "--subscribers", "s.csv", "--base", "BASE.QV2", "-o", "./BASE.QV2"},
       "qvdb: ./BASE.QV2: is the input file BASE.QV2; refusing to write over it\n"},
      {{"import", "--subscribers", "s.csv", "-o", "s.csv"},
       "qvdb: s.csv: is the input file s.csv; refusing to write over it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const testing::ProgramResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, c.message);
  }
  EXPECT_EQ(testing::readFileBytes(dir.file("BASE.QV2")), base);
  EXPECT_EQ(text("base.json"), document);
  EXPECT_EQ(text("s.csv"), "number\n1\n");
}

TEST_F(QvdbExchange, AWrongCommandLineExitsWithTwo) {
  writeSample();
  put("s.csv", "number\n1\n");
  const std::vector<std::string> cases[] = {
      {"export", "SAMPLE.QV2", "--format", "xml"},
      {"export", "SAMPLE.QV2", "--table", "profiles"},
      {"import", "s.csv"},
      {"import", "x.json", "--subscribers", "s.csv", "-o", "A.QV2"},
      {"import", "x.json", "--base", "SAMPLE.QV2", "-o", "A.QV2"},
      {"import", "-o", "A.QV2"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[0] + " " + args.back());
    const testing::ProgramResult result = run(args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(result.standardError.ends_with("Run 'qvdb " + args[0] + " --help' for its options.\n"))
        << result.standardError;
  }
  for (const char* command : {"export", "import"}) {
    const testing::ProgramResult help = run({command, "--help"});
    EXPECT_EQ(help.exitStatus, 0);
    EXPECT_NE(help.standardOutput.find("--output"), std::string::npos);
  }
}

}  // namespace
}  // namespace qv
