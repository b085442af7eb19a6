#pragma once

#include <bit>

namespace qv {

// The records and the configuration block are kept in memory exactly as
// their file bytes, so multi-byte fields are only little-endian on disk if
// the host is. Every host this system targets is; a big-endian build fails
// here instead of writing files no controller reads.
static_assert(std::endian::native == std::endian::little,
              "in-memory records are the little-endian file image");

}  // namespace qv
