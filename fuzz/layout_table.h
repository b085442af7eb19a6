#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qv::fuzz {

// The subscriber table as the file layout alone places it, decoded here from
// the bytes without the salvage code: the header at offset 16 (after the
// 16 bytes of the leading tag), chunk k at the header's end plus 16390 k,
// each chunk 16384 bytes long but the last, which the header's count sizes.
// A chunk record counts only when it frames at its place with that length
// and its check word holds.
struct LayoutTable {
  bool headerSound = false;          // the header at its place holds, with sound counts
  std::size_t count = 0;             // the header's subscriber count when sound
  std::vector<std::uint8_t> bytes;   // table bytes, by place
  std::vector<std::uint8_t> placed;  // 1: an intact record at its place holds it

  // Whether all ten bytes of subscriber position lie in placed records.
  bool subscriberPlaced(std::size_t position) const;
};

// One table for a sound header. With a damaged header neither the count nor
// the header's length is known: one table for each length a header of the
// leading tag's version can have, each taking any chunk length up to 16384
// that stays in the 4096-entry table.
std::vector<LayoutTable> layoutTables(const std::vector<std::uint8_t>& file);

}  // namespace qv::fuzz
