#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "codec/hex_text.h"

namespace qv::testing {

// Compares two byte images and on a difference says where the first one is,
// with both bytes, instead of printing kilobytes of both: use as
// EXPECT_TRUE(sameBytes(got, expected)). where, if given, names the field
// that holds an offset.
inline ::testing::AssertionResult sameBytes(
    const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& expected,
    const std::function<std::string(std::size_t)>& where = nullptr) {
  std::size_t offset = 0;
  while (offset < got.size() && offset < expected.size() &&
         got[offset] == expected[offset])
    ++offset;
  if (offset == got.size() && offset == expected.size())
    return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  failure << "first difference at offset " << offset;
  if (where) failure << " (" << where(offset) << ")";
  const auto byteAt = [](const std::vector<std::uint8_t>& bytes, std::size_t i) {
    return i < bytes.size() ? hexByte(bytes[i]) : std::string("none");
  };
  failure << ": " << byteAt(got, offset) << " where " << byteAt(expected, offset)
          << " was expected; " << got.size() << " bytes, " << expected.size()
          << " expected";
  return failure;
}

}  // namespace qv::testing
