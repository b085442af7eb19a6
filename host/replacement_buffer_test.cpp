#include "host/replacement_buffer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "db/record_stream.h"
#include "host/replacement_file.h"
#include "testsupport/file_contents.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using testing::readFileText;

std::string pattern(std::size_t size, char seed) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<char>(seed + static_cast<char>(i * 7));
  return bytes;
}

// Pieces below, at and above the buffer's 16384 bytes, in any order, come
// out whole and in order: collected ones before the large ones written past
// the buffer.
TEST(ReplacementBuffer, PassesEveryByteOnInOrder) {
  testing::TempDir scratch;
  const std::size_t sizes[] = {1, 100, 16383, 16384, 16385, 40000, 3, 0, 9};
  ReplacementFile file;
  ASSERT_EQ(file.create(scratch.file("OUT")), statusOk);
  ReplacementBuffer buffer(file);
  std::ostream stream(&buffer);
  std::string expected;
  char seed = 'a';
  for (const std::size_t size : sizes) {
    const std::string piece = pattern(size, seed++);
    stream.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    stream.put('|');
    expected += piece + '|';
  }
  stream.flush();
  ASSERT_TRUE(stream.good());
  ASSERT_EQ(file.commit(), statusOk);
  EXPECT_EQ(readFileText(scratch.file("OUT")), expected);
}

// The record stream on a replacement writes the bytes it writes to a file
// of its own.
TEST(ReplacementBuffer, RecordStreamWritesTheSameBytesAsToAFile) {
  testing::TempDir scratch;
  const std::string data = pattern(20000, 'x');
  {
    oqvstr own(scratch.file("OWN").c_str());
    ASSERT_EQ(own.writeRecord(data.data(), 10), statusOk);
    ASSERT_EQ(own.writeRecord(data.data(), 20000), statusOk);
  }
  ReplacementFile file;
  ASSERT_EQ(file.create(scratch.file("REPLACED")), statusOk);
  ReplacementBuffer buffer(file);
  oqvstr replaced(buffer);
  ASSERT_TRUE(replaced.good());
  ASSERT_EQ(replaced.writeRecord(data.data(), 10), statusOk);
  ASSERT_EQ(replaced.writeRecord(data.data(), 20000), statusOk);
  replaced.flush();
  ASSERT_TRUE(replaced.good());
  ASSERT_EQ(file.commit(), statusOk);
  EXPECT_EQ(readFileText(scratch.file("REPLACED")), readFileText(scratch.file("OWN")));
}

#ifndef _WIN32
// A write of the file that fails fails the stream, whether it happens
// inside a record or only at the flush.
TEST(ReplacementBuffer, FailedFileWriteFailsTheStream) {
  testing::TempDir scratch;
  const std::string data = pattern(20000, 'x');
  for (const bool large : {true, false}) {
    SCOPED_TRACE(large ? "inside a record" : "at the flush");
    const testing::FileSizeLimit limit(100);
    ReplacementFile file;
    ASSERT_EQ(file.create(scratch.file("OUT")), statusOk);
    ReplacementBuffer buffer(file);
    oqvstr stream(buffer);
    const Status written =
        stream.writeRecord(data.data(), large ? 20000 : 200);
    EXPECT_EQ(written, large ? statusFailed : statusOk);
    stream.flush();
    EXPECT_FALSE(stream.good());
    EXPECT_EQ(file.commit(), statusFailed);
  }
}
#endif

}  // namespace
}  // namespace qv
