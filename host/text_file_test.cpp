#include "host/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/safe_output.h"
#include "testsupport/file_contents.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using testing::readFileText;
using testing::writeFileText;

class TextFileTest : public ::testing::Test {
 protected:

  // Writes text through a TextFile into a replacement of the listing and
  // commits it; false when any step fails.
  bool list(const std::string& text) {
    ReplacementFile file;
    TextFile listing;
    if (file.create(path) != statusOk || listing.open(file) != statusOk)
      return false;
    std::fwrite(text.data(), 1, text.size(), listing.stream());
    return listing.close() == statusOk && file.commit() == statusOk;
  }

  testing::TempDir scratch;
  const std::string path = scratch.file("SITE.TXT");
};

std::string crlf(const std::string& text) {
  std::string stored;
  for (char c : text) {
    if (c == '\n') stored += '\r';
    stored += c;
  }
  return stored;
}

TEST_F(TextFileTest, StoresEveryLineFeedAsCarriageReturnAndLineFeed) {
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += std::string(i % 7, 'x') + '\n';
  const std::string cases[] = {
      "a\nb\n", "", "no line end", "\n\n", "cr\r\n", std::string(80000, '\n'),
      lines,
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    writeFileText(path, "earlier, longer contents that must go");
    ASSERT_TRUE(list(text));
    EXPECT_EQ(readFileText(path), crlf(text));
  }
}

// A line feed at every offset near the ends of the blocks that the text is
// written out in (64 KiB, two bytes kept for a line feed), so one lands on
// the last bytes of a block and must still become two whole bytes.
TEST_F(TextFileTest, LineFeedsAroundBlockEnds) {
  for (const std::size_t end : {65534u, 65536u, 2u * 65534u}) {
    for (std::size_t prefix = end - 4; prefix <= end + 2; ++prefix) {
      SCOPED_TRACE(prefix);
      const std::string text = std::string(prefix, 'x') + "\n\nyy\n";
      ASSERT_TRUE(list(text));
      EXPECT_EQ(readFileText(path), crlf(text));
    }
  }
}

TEST_F(TextFileTest, StreamOnlyBetweenOpenAndClose) {
  ReplacementFile file;
  ASSERT_EQ(file.create(path), statusOk);
  TextFile listing;
  EXPECT_EQ(listing.stream(), nullptr);
  EXPECT_EQ(listing.close(), statusFailed);
  ASSERT_EQ(listing.open(file), statusOk);
  EXPECT_EQ(listing.open(file), statusFailed) << "a second stream";
  ASSERT_NE(listing.stream(), nullptr);
  EXPECT_EQ(listing.close(), statusOk);
  EXPECT_EQ(listing.stream(), nullptr);
  EXPECT_EQ(listing.close(), statusFailed);
}

#ifndef _WIN32
// Stored sizes just at and above a file size limit (a full disk): the
// close reports what did not fit, the commit then fails as well, and the
// earlier listing stays.
TEST_F(TextFileTest, ListingThatDoesNotFitKeepsTheEarlierOne) {
  struct Case {
    rlim_t limit;
    std::size_t lineFeeds;
    bool fits;
  } cases[] = {
      {100, 50, true}, {100, 51, false}, {4096, 40000, false},
      {200000, 100001, false}, {200000, 100000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineFeeds);
    writeFileText(path, "earlier listing\r\n");
    ReplacementFile file;
    ASSERT_EQ(file.create(path), statusOk);
    TextFile listing;
    ASSERT_EQ(listing.open(file), statusOk);
    for (std::size_t i = 0; i < c.lineFeeds; ++i) std::fputc('\n', listing.stream());
    Status closed = statusFailed;
    {
      const testing::FileSizeLimit limit(c.limit);
      closed = listing.close();
    }
    EXPECT_EQ(closed, c.fits ? statusOk : statusFailed);
    EXPECT_EQ(file.commit(), closed);
    EXPECT_EQ(readFileText(path), c.fits ? crlf(std::string(c.lineFeeds, '\n'))
                                     : "earlier listing\r\n");
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"SITE.TXT"});
  }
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

TEST_F(TextFileTest, WritesInBlocksNotLines) {
  long long before = 0;
  if (!writeCalls(before)) GTEST_SKIP() << "no /proc/self/io";
  ReplacementFile file;
  ASSERT_EQ(file.create(path), statusOk);
  TextFile listing;
  ASSERT_EQ(listing.open(file), statusOk);
  for (int i = 0; i < 65536; ++i) std::fputc(i % 2 ? '\n' : 'x', listing.stream());
  ASSERT_EQ(listing.close(), statusOk);
  long long after = 0;
  ASSERT_TRUE(writeCalls(after));
  // 98304 bytes go in two blocks of 64 KiB; a sanitizer runtime adds a few
  // write calls of its own. One a line would be 32768.
  EXPECT_LE(after - before, 8);
  ASSERT_EQ(file.commit(), statusOk);
  EXPECT_EQ(readFileText(path).size(), 65536u + 32768u);
}
#endif

}  // namespace
}  // namespace qv
