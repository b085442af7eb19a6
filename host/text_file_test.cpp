#include "host/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "host/safe_output.h"
#include "host/test_support.h"

namespace qv {
namespace {

using testing::readFile;
using testing::writeFile;

class TextFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }

  testing::ScratchDirectory scratch;
  const std::string path = scratch.at("SITE.TXT");
};

std::string crlf(const std::string& text) {
  std::string stored;
  for (char c : text) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
}

TEST_F(TextFile, StoresEveryLineFeedAsCarriageReturnAndLineFeed) {
  // Longer texts cross the stream's buffer and the conversion's own
  // buffer, with line feeds on and around both boundaries.
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += std::string(i % 7, 'x') + '\n';
  struct Case {
    std::string text;
    std::string stored;
  } cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"", ""},
      {"no line end", "no line end"},
      {"\n\n", "\r\n\r\n"},
      {"cr\r\n", "cr\r\r\n"},
      {std::string(20000, '\n'), crlf(std::string(20000, '\n'))},
      {lines, crlf(lines)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    writeFile(path, "earlier, longer contents that must go");
    std::FILE* file = openTextFile(path.c_str());
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "%s", c.text.c_str());
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_EQ(readFile(path), c.stored);
  }
}

TEST_F(TextFile, LineFeedsAroundBufferEnds) {
  // A line feed at every offset near the common buffer sizes, so one lands
  // on the last byte of any such buffer and must still become two bytes.
  for (std::size_t end : {4096u, 8192u, 16384u}) {
    for (std::size_t prefix = end - 6; prefix <= end + 2; ++prefix) {
      SCOPED_TRACE(prefix);
      const std::string text = std::string(prefix, 'x') + "\n\nyy\n";
      std::FILE* file = openTextFile(path.c_str());
      ASSERT_NE(file, nullptr);
      std::fwrite(text.data(), 1, text.size(), file);
      ASSERT_EQ(std::fclose(file), 0);
      EXPECT_EQ(readFile(path), crlf(text));
    }
  }
}

TEST_F(TextFile, MissingDirectoryGivesNoStream) {
  EXPECT_EQ(openTextFile(scratch.at("NOWHERE/SITE.TXT").c_str()), nullptr);
}

#ifndef _WIN32
TEST_F(TextFile, CloseReportsAWriteBeyondTheSizeLimit) {
  // Stored sizes just at and above the limit, one held in the stream's
  // buffer until the close, and one that fails while writing.
  struct Case {
    rlim_t limit;
    std::size_t lineFeeds;
    bool fits;
  } cases[] = {
      {100, 50, true}, {100, 51, false}, {4096, 40000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineFeeds);
    int closed = 0;
    {
      const testing::FileSizeLimit limit(c.limit);
      std::FILE* file = openTextFile(path.c_str());
      ASSERT_NE(file, nullptr);
      for (std::size_t i = 0; i < c.lineFeeds; ++i) std::fputc('\n', file);
      closed = std::fclose(file);
    }
    EXPECT_EQ(closed, c.fits ? 0 : EOF);
  }
}

TEST_F(TextFile, ListingOnAFullDiskKeepsTheEarlierListing) {
  writeFile(path, "earlier listing\r\n");
  {
    ReplacementFile replacement;
    ASSERT_EQ(replacement.create(path), statusOk);
    int closed = 0;
    {
      const testing::FileSizeLimit limit(1000);
      std::FILE* file = openTextFile(replacement.temporaryPath().c_str());
      ASSERT_NE(file, nullptr);
      for (int i = 0; i < 200; ++i) std::fprintf(file, "line %d\n", i);
      closed = std::fclose(file);
    }
    ASSERT_EQ(closed, EOF);
  }
  EXPECT_EQ(readFile(path), "earlier listing\r\n");
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"SITE.TXT"});
}

// Counts the write calls of this process, from the kernel's own figures.
bool writeCalls(long long& count) {
  std::ifstream io("/proc/self/io");
  std::string key;
  while (io >> key >> count) {
    if (key == "syscw:") return true;
  }
  return false;
}

TEST_F(TextFile, WritesInBlocksNotBytes) {
  long long before = 0;
  if (!writeCalls(before)) GTEST_SKIP() << "no /proc/self/io";
  std::FILE* file = openTextFile(path.c_str());
  ASSERT_NE(file, nullptr);
  for (int i = 0; i < 65536; ++i) std::fputc(i % 2 ? '\n' : 'x', file);
  ASSERT_EQ(std::fclose(file), 0);
  long long after = 0;
  ASSERT_TRUE(writeCalls(after));
  EXPECT_EQ(readFile(path).size(), 65536u + 32768u);
  EXPECT_LT(after - before, 64);
}
#endif

}  // namespace
}  // namespace qv
