// Runs the built qvdb in a temporary directory, as a technician would.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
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

using QvdbCommand = testing::QvdbProgramTest;

TEST_F(QvdbCommand, HelpAndVersionGoToTheStandardOutput) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"check", "--help"}, {"salvage", "--help"},
        {"--version"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const testing::ProgramResult result = run(args);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_NE(result.standardOutput, "");
  }
  EXPECT_EQ(run({"--version"}).standardOutput, "qvdb 1.20\n");
  EXPECT_NE(run({"--help"}).standardOutput.find("check"), std::string::npos);
  EXPECT_NE(run({"--help"}).standardOutput.find("salvage"), std::string::npos);
  EXPECT_NE(run({"salvage", "--help"}).standardOutput.find("--subscribers-csv"),
            std::string::npos);
  EXPECT_NE(run({"check", "--help"}).standardOutput.find("--json"), std::string::npos);
}

TEST_F(QvdbCommand, AWrongCommandLineExitsWithTwoAndAHint) {
  struct {
    std::vector<std::string> args;
    std::string hint;
  } cases[] = {
      {{}, "Run 'qvdb --help' for the commands."},
      {{"frobnicate"}, "Run 'qvdb --help' for the commands."},
      {{"check"}, "Run 'qvdb check --help' for its options."},
      {{"check", "--bogus", "A.QV2"}, "Run 'qvdb check --help' for its options."},
      {{"check", "A.QV2", "B.QV2"}, "Run 'qvdb check --help' for its options."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.back());
    const testing::ProgramResult result = run(c.args);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError.rfind("qvdb: ", 0), 0u) << result.standardError;
    EXPECT_TRUE(result.standardError.ends_with("\n" + c.hint + "\n")) << result.standardError;
  }
}

TEST_F(QvdbCommand, CheckOfASoundFileReportsOnTheStandardOutputAndExitsZero) {
  writeSmallDatabase("SITE.QV2");
  const testing::ProgramResult result = run({"check", "SITE.QV2"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, "");
  EXPECT_EQ(result.standardOutput.rfind("SITE.QV2: 819 bytes, version 2\n", 0), 0u)
      << result.standardOutput;
  EXPECT_TRUE(result.standardOutput.ends_with("the file reads; nothing found\n"));
}

TEST_F(QvdbCommand, CheckOfADamagedFileNamesTheFileAndTheReason) {
  Bytes file = writeSmallDatabase("SITE.QV2");
  file.resize(803);
  testing::writeFileBytes(dir.file("SITE.QV2"), file);
  const testing::ProgramResult result = run({"check", "SITE.QV2"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError,
            "qvdb: SITE.QV2: file ends at offset 803 where the trailing tag record should begin\n");
  EXPECT_TRUE(result.standardOutput.ends_with("the file does not read\n"));
}

TEST_F(QvdbCommand, CheckFindsTheInputAsTheOtherProgramsDo) {
  fs::create_directory(dir.path() / "Sites");
  writeSmallDatabase("Sites/Site.qv2");
  for (const char* typed : {"Sites/Site.qv2", "SITES\\SITE.QV2", "sites/site.QV2"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(run({"check", typed}).exitStatus, 0);
  }
  const testing::ProgramResult missing = run({"check", "NOSUCH.QV2"});
  EXPECT_EQ(missing.exitStatus, 1);
  EXPECT_EQ(missing.standardError, "qvdb: NOSUCH.QV2: no such file\n");
  testing::writeFileBytes(dir.file("BIG.QV2"), Bytes((1u << 20) + 1, 0));
  const testing::ProgramResult big = run({"check", "BIG.QV2"});
  EXPECT_EQ(big.exitStatus, 1);
  EXPECT_EQ(big.standardError,
            "qvdb: BIG.QV2: larger than any database file (1048577 bytes)\n");
  const testing::ProgramResult directory = run({"check", "Sites"});
  EXPECT_EQ(directory.exitStatus, 1);
  EXPECT_EQ(directory.standardError, "qvdb: Sites: not a regular file\n");
}

TEST_F(QvdbCommand, CheckWritesItsJsonReportThroughOutputFile) {
  writeSmallDatabase("SITE.QV2");
  const testing::ProgramResult result = run({"check", "--json", "-o", "report.json", "SITE.QV2"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardOutput, "");
  const Bytes written = testing::readFileBytes(dir.file("report.json"));
  const auto report = nlohmann::json::parse(std::string(written.begin(), written.end()));
  EXPECT_EQ(report["format"], "qvdb-check");
  EXPECT_EQ(report["file"], "SITE.QV2");
  EXPECT_EQ(report["clean"], true);
  EXPECT_EQ(report["records"].size(), 4u);
}

TEST_F(QvdbCommand, NeverWritesOverItsInput) {
  const Bytes original = writeSmallDatabase("SITE.QV2");
#ifndef _WIN32
  fs::create_symlink("SITE.QV2", dir.path() / "link.qv2");
#endif
  for (const std::string output : {"SITE.QV2", "./SITE.QV2", "link.qv2"}) {
#ifdef _WIN32
    if (output == "link.qv2") continue;
#endif
    SCOPED_TRACE(output);
    const testing::ProgramResult result = run({"check", "-o", output, "SITE.QV2"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError,
              "qvdb: " + output + ": is the input file; refusing to write over it\n");
    EXPECT_EQ(testing::readFileBytes(dir.file("SITE.QV2")), original);
  }
}

}  // namespace
}  // namespace qv
