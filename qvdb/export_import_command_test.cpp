// qvdb export and qvdb import, run as built in a temporary directory.

#include <gtest/gtest.h>

#include <algorithm>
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
            "s.csv:3:4: profile 9 is not in the profile table, which has profiles 1 to 1;"
            " a new database has only profile 1: give --base with the database the"
            " subscribers come from, or --profiles with their profile table\n"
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
      {"export", "SAMPLE.QV2", "--format", "json", "--table", "profiles"},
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

// Each table alone, with --base, replaces just that table: the edited
// table comes back as edited and the other two as the base has them.
TEST_F(QvdbExchange, ACsvTableAloneReplacesOnlyItsTableOfTheBase) {
  writeSample();
  const char* tables[] = {"subscribers", "profiles", "prefixes"};
  for (const char* table : tables)
    ASSERT_EQ(run({"export", "SAMPLE.QV2", "--table", table, "-o", std::string(table) + ".csv"})
                  .exitStatus,
              0);
  // An edit of each table: a subscriber row dropped, the last profile
  // dropped, a prefix entry filled in.
  for (const char* table : tables) {
    SCOPED_TRACE(table);
    const std::string name = table;
    std::string edited = text(name + ".csv");
    if (name == "subscribers") {
      const std::size_t row = edited.find("\r\n") + 2;
      edited.erase(row, edited.find("\r\n", row) + 2 - row);
    } else if (name == "profiles") {
      edited.erase(edited.rfind("\r\n", edited.size() - 3) + 2);
    } else {
      edited.replace(edited.find("restricted,0,") + 13, 0, "'0123");
    }
    put("edited.csv", edited);
    const testing::ProgramResult result =
        run({"import", "--" + name, "edited.csv", "--base", "SAMPLE.QV2", "-o", "EDITED.QV2"});
    if (name == "profiles") {
      // A subscriber of the sample has the last profile: one line says so.
      EXPECT_EQ(result.exitStatus, 1);
      EXPECT_EQ(result.standardError,
                "edited.csv:1:1: 1 subscriber of the base name profiles up to 29, and this"
                " table has profiles 1 to 28; give every profile they name, or --subscribers"
                " too\nqvdb: EDITED.QV2: not written: 1 error\n");
      EXPECT_FALSE(fs::exists(dir.path() / "EDITED.QV2"));
      continue;
    }
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    for (const char* other : tables) {
      ASSERT_EQ(run({"export", "EDITED.QV2", "--table", other, "-o", "back.csv"}).exitStatus, 0);
      EXPECT_EQ(text("back.csv"), other == name ? edited : text(std::string(other) + ".csv"))
          << other;
    }
    fs::remove(dir.path() / "EDITED.QV2");
  }
  // The profile table given back whole goes in alone as well.
  EXPECT_EQ(run({"import", "--profiles", "profiles.csv", "--base", "SAMPLE.QV2", "-o",
                 "SAME.QV2"})
                .exitStatus,
            0);
  EXPECT_EQ(testing::readFileBytes(dir.file("SAME.QV2")), testing::readFileBytes(dir.file("SAMPLE.QV2")));
}

// Rows that name profiles of some other database, imported without its
// profiles or a base, are one error that says what to give.
TEST_F(QvdbExchange, SubscribersWithoutTheirProfilesAreOneErrorThatNamesTheOptions) {
  put("s.csv", "number,profile\r\n'1,1\r\n'2,5\r\n'3,7\r\n'4,2\r\n");
  const testing::ProgramResult result = run({"import", "--subscribers", "s.csv", "-o", "N.QV2"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "s.csv:3:4: profile 5 is not in the profile table, which has profiles 1 to 1, nor"
            " are those of 2 more rows; a new database has only profile 1: give --base with"
            " the database the subscribers come from, or --profiles with their profile"
            " table\nqvdb: N.QV2: not written: 1 error\n");
  EXPECT_FALSE(fs::exists(dir.path() / "N.QV2"));
}

// A new database is named after its file as upconv names one, and a name
// that gives none is refused as upconv refuses it.
TEST_F(QvdbExchange, ANewDatabaseNeedsAFileNameThatBeginsWithALetter) {
  put("s.csv", "number\r\n'1\r\n");
  for (const char* output : {"2024.QV2", "_site.QV2", "-"}) {
    SCOPED_TRACE(output);
    const testing::ProgramResult result =
        run({"import", "--subscribers", "s.csv", "-o", output});
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_TRUE(result.standardError.ends_with("Run 'qvdb import --help' for its options.\n"))
        << result.standardError;
    EXPECT_NE(result.standardError.find("--base"), std::string::npos);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_FALSE(fs::exists(dir.path() / output));
  }
}

// A document whose configuration was edited is imported as it stands, with
// a warning that gives the checksum byte that seals it; --seal seals it.
// Subscribers appended out of order are sorted with --sort, in the order
// of the converter.
TEST_F(QvdbExchange, JsonImportSealsAndSortsOnRequest) {
  const Bytes sample = writeSample();
  ASSERT_EQ(run({"export", "SAMPLE.QV2", "-o", "sample.json"}).exitStatus, 0);
  std::string renamed = text("sample.json");
  const std::size_t name = renamed.find("\"systemName\": \"") + 15;
  renamed.replace(name, 6, "NORTH1");
  put("renamed.json", renamed);
  const testing::ProgramResult asIs = run({"import", "renamed.json", "-o", "ASIS.QV2"});
  EXPECT_EQ(asIs.exitStatus, 0);
  const std::string said = asIs.standardError;
  const std::size_t at = said.find("\"checksum\": ");
  ASSERT_NE(at, std::string::npos) << said;
  EXPECT_NE(said.find("seals it, as does qvdb import --seal"), std::string::npos) << said;
  auto database = std::make_unique<Database>();
  ASSERT_EQ(readDatabaseBytes(testing::readFileBytes(dir.file("ASIS.QV2")), *database), statusOk);
  EXPECT_EQ(configIsIntact(database->tables.config), 0);

  // The value the warning gives seals the block.
  const std::string value = said.substr(at + 12, said.find(' ', at + 12) - at - 12);
  const std::size_t checksum = renamed.find("\"checksum\": ") + 12;
  std::string mended = renamed;
  mended.replace(checksum, mended.find_first_of(",\n", checksum) - checksum, value);
  put("mended.json", mended);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"import", "mended.json", "-o", "MENDED.QV2"},
        {"import", "--seal", "renamed.json", "-o", "SEALED.QV2"}}) {
    SCOPED_TRACE(args[1]);
    const testing::ProgramResult result = run(args);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    ASSERT_EQ(readDatabaseBytes(testing::readFileBytes(dir.file(args.back())), *database),
              statusOk);
    EXPECT_EQ(configIsIntact(database->tables.config), 1);
  }
  EXPECT_EQ(testing::readFileBytes(dir.file("MENDED.QV2")),
            testing::readFileBytes(dir.file("SEALED.QV2")));

  // The subscribers in reverse: warned about, naming --sort once; sorted,
  // the file is the converter's again.
  std::string reversed = text("sample.json");
  const std::size_t begin = reversed.find("\"subscribers\": [") + 16;
  const std::size_t end = reversed.rfind("]");
  std::vector<std::string> entries;
  for (std::size_t from = reversed.find('{', begin); from < end;) {
    const std::size_t close = reversed.find('}', from) + 1;
    entries.push_back(reversed.substr(from, close - from));
    from = reversed.find('{', close);
  }
  ASSERT_GT(entries.size(), 2u);
  std::string list = "\n";
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
    list += "    " + *entry + (entry + 1 == entries.rend() ? "\n  " : ",\n");
  reversed.replace(begin, end - begin, list);
  put("reversed.json", reversed);
  const testing::ProgramResult unsorted = run({"import", "reversed.json", "-o", "R.QV2"});
  EXPECT_EQ(unsorted.exitStatus, 0);
  const std::string& warnings = unsorted.standardError;
  const std::size_t hint = warnings.find("; qvdb import --sort sorts it\n");
  EXPECT_NE(hint, std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("--sort", hint + 20), std::string::npos) << "named more than once";
  EXPECT_NE(warnings.find("reversed.json:" + std::to_string(
                              1 + std::count(reversed.begin(),
                                             reversed.begin() + reversed.find(entries[entries.size() - 2]),
                                             '\n')) + ":"),
            std::string::npos)
      << "a warning's line is not the document's subscriber\n" << warnings;
  const testing::ProgramResult sorted = run({"import", "--sort", "reversed.json", "-o", "S.QV2"});
  EXPECT_EQ(sorted.exitStatus, 0);
  EXPECT_EQ(sorted.standardError, "");
  EXPECT_EQ(testing::readFileBytes(dir.file("S.QV2")), sample);
}

}  // namespace
}  // namespace qv
