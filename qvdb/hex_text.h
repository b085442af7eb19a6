#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "codec/hex_text.h"

namespace qv::qvdb {

// The record walk shows a record's data as codec/hex_text.h's hex pairs.
inline std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
  return hexPairs({bytes, count});
}

}  // namespace qv::qvdb
