// The built upconv program, run in a fresh directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/database.h"
#include "db/record_stream.h"
#include "legacyimage/sample_image.h"
#include "testsupport/file_contents.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"
#include "upconv/legacy_converter.h"

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

const std::string banner =
    "QV-410/420 Database Converter.\n"
    "Version 1.20 - QV-410 images to QV-420 database files.\n";
const std::string usage = "Usage: upconv file410.ext name420\n";

Bytes bytesOf(const LegacyImage& image) {
  return Bytes(image.begin(), image.end());
}

class UpconvProgram : public ::testing::Test {
 protected:
  testing::ProgramResult run(const Strings& args) {
    return testing::runProgram(UPCONV_PROGRAM, args, dir.path().string());
  }

  void writeImage(const std::string& name, const Bytes& bytes) {
    testing::writeFileBytes(dir.file(name), bytes);
  }

  // The names in the directory, sorted: shows stray temporary files.
  Strings entries() const { return dir.entries(); }

  // Reads a written database file back; null when it does not read.
  std::unique_ptr<Database> readBack(const std::string& name) {
    auto database = std::make_unique<Database>();
    iqvstr in(dir.file(name).c_str());
    if (database->readDatabase(in) != statusOk) return nullptr;
    return database;
  }

  testing::TempDir dir;
  const Bytes sample = bytesOf(sampleLegacyImage());
};

TEST_F(UpconvProgram, FewerThanTwoArgumentsGiveUsage) {
  const Strings cases[] = {{}, {"IMAGE.410"}};
  for (const Strings& args : cases) {
    SCOPED_TRACE(args.size());
    const testing::ProgramResult result = run(args);
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, banner + usage);
    EXPECT_EQ(result.standardOutput, "");
  }
  EXPECT_TRUE(entries().empty());
}

// The file holds what the converter makes of the image, and reads back.
TEST_F(UpconvProgram, ConvertsImageIntoNamedDatabaseFile) {
  writeImage("SITE.410", sample);
  const testing::ProgramResult result = run({"SITE.410", "site"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, banner + "Writing to: SITE.QV2\n");
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(entries(), (Strings{"SITE.410", "SITE.QV2"}));

  const std::unique_ptr<Database> written = readBack("SITE.QV2");
  ASSERT_NE(written, nullptr);
  auto expected = std::make_unique<Database>();
  const LegacyImage image = sampleLegacyImage();
  LegacyConverter("SITE", *expected, image).convert();
  const DatabaseTables& want = expected->tables;
  const DatabaseTables& got = written->tables;
  ASSERT_EQ(got.subscriberCount, want.subscriberCount);
  ASSERT_EQ(got.profileCount, want.profileCount);
  EXPECT_EQ(std::memcmp(got.subscribers.data(), want.subscribers.data(),
                        sizeof(Subscriber) * want.subscriberCount),
            0);
  EXPECT_EQ(std::memcmp(got.profiles.data(), want.profiles.data(),
                        sizeof(Profile) * want.profileCount),
            0);
  EXPECT_EQ(std::memcmp(got.config.systemName, "SITE\0\0\0\0", 8), 0);
  EXPECT_EQ(configIsIntact(got.config), 1);
}

TEST_F(UpconvProgram, ArgumentsAfterTheSecondAreIgnored) {
  writeImage("SITE.410", sample);
  const testing::ProgramResult result =
      run({"SITE.410", "abc", "9xyz", "-v"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, banner + "Writing to: ABC.QV2\n");
  EXPECT_EQ(entries(), (Strings{"ABC.QV2", "SITE.410"}));
}

TEST_F(UpconvProgram, ImageMustHoldAtLeast7811Bytes) {
  struct Case {
    std::size_t size;
    bool converts;
  } cases[] = {{0, false}, {1, false}, {7810, false}, {7811, true},
               {7812, true}, {20000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Bytes image = sample;
    image.resize(c.size, 0x6E);  // a longer file goes on with slot bytes
    writeImage("IMAGE.410", image);
    std::filesystem::remove(dir.file("X.QV2"));
    const testing::ProgramResult result = run({"IMAGE.410", "x"});
    if (c.converts) {
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.standardError, banner + "Writing to: X.QV2\n");
      const std::unique_ptr<Database> written = readBack("X.QV2");
      ASSERT_NE(written, nullptr);
      auto expected = std::make_unique<Database>();
      const LegacyImage legacy = sampleLegacyImage();
      LegacyConverter("X", *expected, legacy).convert();
      EXPECT_EQ(written->tables.subscriberCount,
                expected->tables.subscriberCount);
    } else {
      EXPECT_EQ(result.exitStatus, 255);
      EXPECT_EQ(result.standardError,
                banner + "Input file error: IMAGE.410\n");
      EXPECT_EQ(entries(), (Strings{"IMAGE.410"}));
    }
  }
}

// The message names the path exactly as typed.
TEST_F(UpconvProgram, ImageThatCannotBeReadIsAnInputError) {
  std::filesystem::create_directory(dir.file("FOLDER.410"));
  const char* cases[] = {"MISSING.410", "./none/../MISSING.410", "FOLDER.410",
                         "C:\\SITE\\IMAGE.410", ""};
  for (const char* path : cases) {
    SCOPED_TRACE(path);
    const testing::ProgramResult result = run({path, "site"});
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError,
              banner + "Input file error: " + path + "\n");
    EXPECT_EQ(result.standardOutput, "");
  }
  EXPECT_EQ(entries(), (Strings{"FOLDER.410"}));
}

// An image path is taken as typed when it exists, else resolved the DOS way:
// letter case does not matter and a backslash separates directories.
TEST_F(UpconvProgram, ImagePathIsResolvedLikeADosPath) {
  std::filesystem::create_directory(dir.file("images"));
  writeImage("images/Site.410", sample);
  const char* cases[] = {"images/Site.410", "IMAGES\\SITE.410",
                         "images/site.410"};
  for (const char* path : cases) {
    SCOPED_TRACE(path);
    std::filesystem::remove(dir.file("SITE.QV2"));
    const testing::ProgramResult result = run({path, "site"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError, banner + "Writing to: SITE.QV2\n");
    EXPECT_NE(readBack("SITE.QV2"), nullptr);
  }
}

TEST_F(UpconvProgram, DatabaseNameIsTheLeadingLettersUpperCased) {
  struct Case {
    const char* argument;
    const char* file;
  } cases[] = {
      {"abc-def", "ABC.QV2"},       {"abcdefghij", "ABCDEFGH.QV2"},
      {"Site2", "SITE.QV2"},        {"q", "Q.QV2"},
      {"North.QV2", "NORTH.QV2"},   {"zZ\xC3\xA9t", "ZZ.QV2"},
  };
  writeImage("IMAGE.410", sample);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    const testing::ProgramResult result = run({"IMAGE.410", c.argument});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardError,
              banner + "Writing to: " + c.file + "\n");
    const std::unique_ptr<Database> written = readBack(c.file);
    ASSERT_NE(written, nullptr);
    const std::string name(c.file, std::strlen(c.file) - 4);
    char systemName[8] = {};
    std::memcpy(systemName, name.data(), name.size());
    EXPECT_EQ(std::memcmp(written->tables.config.systemName, systemName, 8),
              0);
  }
}

// A Windows command line is UTF-16 text, which reaches the program as
// UTF-8: there a byte that is no UTF-8, as 0xFF, cannot be an argument.
TEST_F(UpconvProgram, NameThatDoesNotBeginWithALetterIsAnError) {
  const char* cases[] = {"9abc", "-x", "\xC3\xA9t\xC3\xA9", "", " abc", "_site",
#ifndef _WIN32
                         "\xFF",
#endif
  };
  writeImage("IMAGE.410", sample);
  for (const char* argument : cases) {
    SCOPED_TRACE(argument);
    const testing::ProgramResult result = run({"IMAGE.410", argument});
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError,
              banner + "Output name error: " + argument + "\n");
    EXPECT_EQ(result.standardOutput, "");
  }
  EXPECT_EQ(entries(), (Strings{"IMAGE.410"}));
}

TEST_F(UpconvProgram, InputErrorComesBeforeNameError) {
  const testing::ProgramResult result = run({"MISSING.410", "9abc"});
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.standardError, banner + "Input file error: MISSING.410\n");
  EXPECT_TRUE(entries().empty());
}

// On DOS an existing site.qv2 is the file SITE.QV2; it is the one replaced.
TEST_F(UpconvProgram, EarlierFileOfAnyLetterCaseIsReplaced) {
  writeImage("IMAGE.410", sample);
  testing::writeFileBytes(dir.file("site.qv2"), Bytes{'o', 'l', 'd'});
  const testing::ProgramResult result = run({"IMAGE.410", "Site"});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.standardError, banner + "Writing to: SITE.QV2\n");
  EXPECT_EQ(entries(), (Strings{"IMAGE.410", "site.qv2"}));
  EXPECT_NE(readBack("site.qv2"), nullptr);
}

class UpconvWriteFailure : public UpconvProgram {
 protected:
  void SetUp() override {
    testing::writeFileBytes(dir.file("SITE.QV2"), earlier);
  }

  // A failed write is reported, fails the run, leaves the earlier file as it
  // was and no temporary file behind.
  void expectWriteFailure(const testing::ProgramResult& result) {
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, banner +
                                        "Writing to: SITE.QV2\n"
                                        "File write error: SITE.QV2\n");
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(entries(), (Strings{"IMAGE.410", "SITE.QV2"}));
    EXPECT_EQ(testing::readFileBytes(dir.file("SITE.QV2")), earlier);
  }

  const Bytes earlier = Bytes(3000, 0xA5);  // an earlier database, say
};

TEST_F(UpconvWriteFailure, DirectoryInTheWay) {
  std::filesystem::remove(dir.file("SITE.QV2"));
  std::filesystem::create_directory(dir.file("SITE.QV2"));
  writeImage("IMAGE.410", sample);
  const testing::ProgramResult result = run({"IMAGE.410", "site"});
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.standardError,
            banner + "Writing to: SITE.QV2\nFile write error: SITE.QV2\n");
  EXPECT_EQ(entries(), (Strings{"IMAGE.410", "SITE.QV2"}));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("SITE.QV2")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("SITE.QV2")));
}

// A database file is 7811 bytes or more once it holds some subscribers, so
// it would convert as an image; converting the output onto itself would
// destroy it. Refused under any name that reaches the same file.
TEST_F(UpconvWriteFailure, ImageThatIsTheOutputItself) {
  struct Case {
    const char* what;
    const char* image;  // the first argument; SITE.QV2 is the output
  } cases[] = {
      {"same name", "SITE.QV2"},
      {"other letter case", "site.qv2"},
      {"DOS spelling", ".\\SITE.QV2"},
#ifndef _WIN32
      {"hard link", "IMAGE.410"},
      {"symbolic link", "IMAGE.410"},
#endif
  };
  const Bytes database(9000, 0x5A);  // as long as a large database
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      std::filesystem::remove(entry.path());
    testing::writeFileBytes(dir.file("SITE.QV2"), database);
    const std::string what = c.what;
    if (what == "hard link")
      std::filesystem::create_hard_link(dir.file("SITE.QV2"),
                                        dir.file("IMAGE.410"));
    if (what == "symbolic link")
      std::filesystem::create_symlink("SITE.QV2", dir.file("IMAGE.410"));
    const testing::ProgramResult result = run({c.image, "site"});
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.standardError, banner +
                                        "Writing to: SITE.QV2\n"
                                        "File write error: SITE.QV2\n");
    EXPECT_EQ(testing::readFileBytes(dir.file("SITE.QV2")), database);
    const std::size_t files = what.find("link") != std::string::npos ? 2 : 1;
    EXPECT_EQ(entries().size(), files);
  }
}

// Twenty runs replacing one database file at once all succeed, and the file
// is one of theirs, whole; no temporary file is left. On Windows a rename
// onto a file that another run is renaming onto meets a sharing violation
// and is tried again. The clash needs two renames at one moment: three
// rounds make it likely.
TEST_F(UpconvProgram, ParallelRunsReplacingOneFile) {
  writeImage("SITE.410", sample);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::vector<testing::ProgramResult> results(20);
    std::vector<std::thread> runs;
    for (testing::ProgramResult& result : results)
      runs.emplace_back([&] { result = run({"SITE.410", "site"}); });
    for (std::thread& t : runs) t.join();
    for (std::size_t i = 0; i < results.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(results[i].exitStatus, 0);
      EXPECT_EQ(results[i].standardError, banner + "Writing to: SITE.QV2\n");
    }
    EXPECT_EQ(entries(), (Strings{"SITE.410", "SITE.QV2"}));
    EXPECT_NE(readBack("SITE.QV2"), nullptr);
  }
}

#ifndef _WIN32
// Failing system calls injected by strace, where it works on this host.
TEST_F(UpconvWriteFailure, FlushOrRenameFails) {
  if (testing::runProgram("/bin/sh",
                          {"-c", "strace -o /dev/null true 2>/dev/null"},
                          dir.path().string())
          .exitStatus != 0) {
    GTEST_SKIP() << "strace cannot trace here";
  }
  const char* injections[] = {
      "fsync,fdatasync:error=EIO",
      "rename,renameat,renameat2:error=ENOSPC",
  };
  writeImage("IMAGE.410", sample);
  for (const char* injection : injections) {
    SCOPED_TRACE(injection);
    // The leak checker of a sanitizer build cannot work under ptrace.
    const std::string command =
        std::string("ASAN_OPTIONS=detect_leaks=0 exec strace -o /dev/null ") +
        "-e inject=" + injection + " \"$0\" IMAGE.410 site";
    expectWriteFailure(testing::runProgram(
        "/bin/sh", {"-c", command, UPCONV_PROGRAM}, dir.path().string()));
  }
}
#endif

}  // namespace
}  // namespace qv
