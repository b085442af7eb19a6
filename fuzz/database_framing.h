#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::fuzz {

// Builds a well-framed database file around arbitrary bytes, so that a blind
// fuzzer gets past the check words to the tag, header and chunk checks:
//
//   shape byte      bit 0: version-1 tags (else version 2)
//                   bit 1: the trailing tag is the other version's
//                   bit 2: a header length word follows (else the length
//                          the header's profile count calls for)
//                   bit 3: no trailing tag
//   [length word]   little-endian, with bit 2 only
//   header bytes    counts, configuration block, profiles; zero-padded when
//                   the input ends early
//   chunks          each a little-endian length word and that many bytes,
//                   fewer when the input ends; until the input is used up
//
// Every record gets a correct check word; only what the records say is
// left to the fuzzer.
std::vector<std::uint8_t> frameDatabaseFile(const std::uint8_t* data,
                                            std::size_t size);

inline constexpr std::uint8_t shapeVersion1 = 0x01;
inline constexpr std::uint8_t shapeOtherTrailingTag = 0x02;
inline constexpr std::uint8_t shapeHeaderLength = 0x04;
inline constexpr std::uint8_t shapeNoTrailingTag = 0x08;

}  // namespace qv::fuzz
