#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "db/database.h"
#include "legacyimage/legacy_image.h"

namespace qv::bench {

// A database with subscriberCount subscribers (numbers 1 to 111110, all
// columns of the listing in use) and all 99 profiles, every prefix entry
// holding 16 digits and every profile selecting some of them.
std::unique_ptr<Database> fullDatabase(std::uint16_t subscriberCount = maxSubscribers);

// A QV-410 image whose first slotCount slots are occupied (the rest empty),
// numbers and pages in no particular order, the slots walking through
// profileCount distinct profiles: 1, or a divisor of 96 prime to 37 such
// as 24 or 96.
LegacyImage legacyImage(std::size_t slotCount, std::size_t profileCount);

}  // namespace qv::bench
