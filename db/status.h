#pragma once

#include <cstdint>

namespace qv {

// Every operation that can fail answers with a 16-bit status and prints
// nothing; the programs decide what to tell the user.
using Status = std::int16_t;
inline constexpr Status statusOk = 0;
inline constexpr Status statusFailed = -1;

}  // namespace qv
