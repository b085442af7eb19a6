#include "fuzz/database_framing.h"

#include <algorithm>

#include "db/database_file.h"
#include "testsupport/database_records.h"

namespace qv::fuzz {

namespace {

using testing::appendFramedRecord;

// Reads the fuzzer's bytes in order; past the end it yields zero bytes.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::size_t left() const { return size_ - position_; }
  std::uint8_t byte() { return position_ < size_ ? data_[position_++] : 0; }
  std::uint16_t word() {
    const std::uint8_t low = byte();
    return static_cast<std::uint16_t>(low | (byte() << 8));
  }
  std::uint8_t peek(std::size_t offset) const {
    return position_ + offset < size_ ? data_[position_ + offset] : 0;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
};

}  // namespace

std::vector<std::uint8_t> frameDatabaseFile(const std::uint8_t* data,
                                            std::size_t size) {
  Cursor input(data, size);
  const std::uint8_t shape = input.byte();
  const bool version1 = (shape & shapeVersion1) != 0;
  const FormatTag& tag = version1 ? formatTagV1 : formatTagV2;
  const FormatTag& otherTag = version1 ? formatTagV2 : formatTagV1;

  std::size_t headerLength = 0;
  if ((shape & shapeHeaderLength) != 0) {
    headerLength = input.word();
  } else {
    const std::size_t profileCount =
        static_cast<std::size_t>(input.peek(2) | (input.peek(3) << 8));
    headerLength = std::min<std::size_t>(
        (version1 ? headerSizeV1 : headerSizeV2) + sizeof(Profile) * profileCount,
        0xFFFF);
  }

  std::vector<std::uint8_t> file;
  appendFramedRecord(file, tag.data(), tag.size());

  std::vector<std::uint8_t> record(headerLength);
  for (std::uint8_t& byte : record) byte = input.byte();
  appendFramedRecord(file, record.data(), static_cast<std::uint16_t>(headerLength));

  while (input.left() >= 2) {
    const std::uint16_t length = static_cast<std::uint16_t>(
        std::min<std::size_t>(input.word(), input.left()));
    record.resize(length);
    for (std::uint8_t& byte : record) byte = input.byte();
    appendFramedRecord(file, record.data(), length);
  }

  if ((shape & shapeNoTrailingTag) == 0) {
    const FormatTag& trailing =
        (shape & shapeOtherTrailingTag) != 0 ? otherTag : tag;
    appendFramedRecord(file, trailing.data(), trailing.size());
  }
  return file;
}

}  // namespace qv::fuzz
