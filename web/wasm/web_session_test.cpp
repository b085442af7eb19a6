// The session the page runs, on this host's file system: the same programs'
// runs, so the messages and files are theirs; what is tested here is what
// the session adds (which program, under which name, what it collects).

#include "web/wasm/web_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "legacyimage/sample_image.h"
#include "testsupport/database_images.h"
#include "testsupport/temp_dir.h"

namespace qv::web {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sampleImage() {
  const LegacyImage image = sampleLegacyImage();
  return Bytes(image.begin(), image.end());
}

// A small database file of either version, as the library writes it.
Bytes smallDatabaseFile(bool version1) {
  testing::TempDir dir;
  const auto database = std::make_unique<Database>();
  testing::fillSmallDatabase(database->tables);
  const std::string path = dir.file("SMALL.QV2");
  if (testing::writeDatabaseFile(path, *database, version1) != statusOk)
    ADD_FAILURE() << "cannot write " << path;
  return testing::readFileBytes(path);
}

std::vector<std::string> namesOf(const SessionResult& result) {
  std::vector<std::string> names;
  for (const OutputFile& output : result.outputs) names.push_back(output.name);
  return names;
}

TEST(WebSession, KindOfAFile) {
  const struct Case {
    const char* name;
    Bytes bytes;
    InputKind kind;
  } cases[] = {
      {"SITE.QV2", {}, InputKind::databaseFile},
      {"site.Qv2", sampleImage(), InputKind::databaseFile},
      {"site.dat", smallDatabaseFile(false), InputKind::databaseFile},
      {"old", smallDatabaseFile(true), InputKind::databaseFile},
      {"SAMPLE.410", sampleImage(), InputKind::legacyImage},
      {"short.410", Bytes(15, 0), InputKind::legacyImage},
      {"site.qv2x", smallDatabaseFile(false), InputKind::databaseFile},
      {"QV2", Bytes(16, 0), InputKind::legacyImage},
  };
  testing::TempDir dir;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kindOf(c.name, c.bytes), c.kind);
  }
}

TEST(WebSession, ImageIsConvertedThenListed) {
  testing::TempDir dir;
  const std::string work = dir.file("session");
  const SessionResult result = runSession(work, "SAMPLE.410", sampleImage(), "");
  EXPECT_EQ(result.kind, InputKind::legacyImage);
  ASSERT_EQ(result.runs.size(), 2u);
  EXPECT_EQ(result.runs[0].command, "upconv SAMPLE.410 SAMPLE");
  EXPECT_EQ(result.runs[0].status, 0);
  EXPECT_EQ(result.runs[0].messages,
            "QV-410/420 Database Converter.\n"
            "Version 1.20 - QV-410 images to QV-420 database files.\n"
            "Writing to: SAMPLE.QV2\n");
  EXPECT_EQ(result.runs[1].command, "dblist SAMPLE.QV2");
  EXPECT_EQ(result.runs[1].status, 0);
  EXPECT_EQ(namesOf(result), (std::vector<std::string>{"SAMPLE.QV2", "SAMPLE.TXT"}));
  // The database is the one that dblist listed: the listing's header shows
  // the sample's tables.
  const std::string header =
      "QV-420 Configuration Database\r\nSubscribers:  40 Profiles: 29\r\n";
  const Bytes& listing = result.outputs[1].bytes;
  ASSERT_GE(listing.size(), header.size());
  EXPECT_EQ(std::string(listing.begin(), listing.begin() + header.size()), header);
}

TEST(WebSession, FailuresAndNames) {
  const struct Case {
    const char* fileName;
    Bytes bytes;
    const char* databaseName;
    std::vector<std::string> commands;
    const char* lastMessage;  // the line after the banner of the last run
    int lastStatus;
    std::vector<std::string> outputs;
  } cases[] = {
      {"EMPTY.QV2", {}, "", {"dblist EMPTY.QV2"},
       "File read error: EMPTY.QV2\n", -1, {}},
      {"short.410", Bytes(100, 0), "", {"upconv short.410 short"},
       "Input file error: short.410\n", -1, {}},
      {"SAMPLE.410", sampleImage(), "9site", {"upconv SAMPLE.410 9site"},
       "Output name error: 9site\n", -1, {}},
      {"my site.410", sampleImage(), "",
       {"upconv \"my site.410\" \"my site\"", "dblist MY.QV2"},
       "Conversion completed: MY.TXT\n", 0, {"MY.QV2", "MY.TXT"}},
      // dblist cuts a name to 8 characters; the file is stored where it
      // looks, so a long name lists as the DOS name.
      {"longsitename.qv2", smallDatabaseFile(false), "", {"dblist longsitename.qv2"},
       "Conversion completed: LONGSITE.TXT\n", 0, {"LONGSITE.TXT"}},
      {"old.dat", smallDatabaseFile(true), "", {"dblist old.dat"},
       "Conversion completed: OLD.TXT\n", 0, {"OLD.TXT"}},
      // An image named like the listing of its database: the listing is
      // written, and offered, whatever the letter case of the image's name.
      {"SITE.TXT", sampleImage(), "", {"upconv SITE.TXT SITE", "dblist SITE.QV2"},
       "Conversion completed: SITE.TXT\n", 0, {"SITE.QV2", "SITE.TXT"}},
      {"site.txt", sampleImage(), "", {"upconv site.txt site", "dblist SITE.QV2"},
       "Conversion completed: SITE.TXT\n", 0, {"SITE.QV2", "SITE.TXT"}},
      // A listing would replace its own database file: dblist refuses.
      {"site.txt", smallDatabaseFile(false), "", {"dblist site.txt"},
       "File write error: SITE.TXT\n", -1, {}},
  };
  testing::TempDir dir;
  const std::string work = dir.file("session");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    const SessionResult result = runSession(work, c.fileName, c.bytes, c.databaseName);
    ASSERT_EQ(result.runs.size(), c.commands.size());
    for (std::size_t i = 0; i < c.commands.size(); ++i)
      EXPECT_EQ(result.runs[i].command, c.commands[i]);
    const ProgramRun& last = result.runs.back();
    EXPECT_EQ(last.status, c.lastStatus);
    const std::string& messages = last.messages;
    const std::size_t lastLine = messages.rfind('\n', messages.size() - 2);
    EXPECT_EQ(messages.substr(lastLine + 1), c.lastMessage);
    // Outputs of an earlier case are gone: each session starts empty.
    EXPECT_EQ(namesOf(result), c.outputs);
  }
}

TEST(WebSession, QvdbRunsOnTheDatabaseFileOfTheSession) {
  testing::TempDir dir;
  const std::string work = dir.file("session");
  const struct Case {
    const char* fileName;
    Bytes bytes;
    const char* databaseFile;  // empty: qvdb has nothing to run on
  } cases[] = {
      {"SAMPLE.410", sampleImage(), "SAMPLE.QV2"},
      {"longsitename.qv2", smallDatabaseFile(false), "LONGSITE.QV2"},
      // Names that begin like options are still files to qvdb.
      {"-x.qv2", smallDatabaseFile(false), "-X.QV2"},
      {"--version.qv2", smallDatabaseFile(false), "--VERSIO.QV2"},
      {"short.410", Bytes(100, 0), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    SessionResult result = runSession(work, c.fileName, c.bytes, "");
    EXPECT_EQ(result.databaseFile, c.databaseFile);
    const std::size_t runs = result.runs.size();
    const std::size_t outputs = result.outputs.size();
    for (QvdbRun run : {QvdbRun::check, QvdbRun::exportJson, QvdbRun::exportSubscribers,
                        QvdbRun::exportProfiles, QvdbRun::exportPrefixes})
      runQvdbOn(result, run);
    if (std::string(c.databaseFile).empty()) {
      EXPECT_EQ(result.runs.size(), runs);
      continue;
    }
    const std::string file = c.databaseFile;
    const std::string name = file.substr(0, file.size() - 4);
    ASSERT_EQ(result.runs.size(), runs + 5);
    EXPECT_EQ(result.runs[runs].command, "qvdb check -- " + file);
    EXPECT_EQ(result.runs[runs].status, 0) << result.runs[runs].messages;
    EXPECT_NE(result.runs[runs].output, "");  // the report stays with the run
    EXPECT_EQ(result.runs[runs + 2].command,
              "qvdb export --format csv --table subscribers -- " + file);
    // Each export's data is an output of its own, not a run's.
    ASSERT_EQ(result.outputs.size(), outputs + 4);
    const std::vector<std::string> names = namesOf(result);
    EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<long>(outputs), names.end()),
              (std::vector<std::string>{name + ".json", name + "-subscribers.csv",
                                        name + "-profiles.csv", name + "-prefixes.csv"}));
    EXPECT_EQ(result.outputs[outputs].bytes.front(), '{');
    for (std::size_t i = runs + 1; i < result.runs.size(); ++i) EXPECT_EQ(result.runs[i].output, "");
  }
}

TEST(WebSession, ExportsOfAFileThatDoesNotReadAreNotOffered) {
  testing::TempDir dir;
  SessionResult result = runSession(dir.file("session"), "EMPTY.QV2", {}, "");
  ASSERT_EQ(result.databaseFile, "EMPTY.QV2");
  runQvdbOn(result, QvdbRun::check);
  runQvdbOn(result, QvdbRun::exportJson);
  ASSERT_EQ(result.runs.size(), 3u);
  EXPECT_EQ(result.runs[1].status, 1);
  EXPECT_EQ(result.runs[2].status, 1);
  EXPECT_TRUE(result.outputs.empty());
}

}  // namespace
}  // namespace qv::web
