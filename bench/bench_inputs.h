#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "db/database.h"
#include "upconv/legacy_image.h"

namespace qv::bench {

// A database with subscriberCount subscribers (numbers 1 to 111110, all
// columns of the listing in use) and all 99 profiles, every prefix entry
// holding 16 digits and every profile selecting some of them.
std::unique_ptr<Database> fullDatabase(std::uint16_t subscriberCount = maxSubscribers);

// A QV-410 image with every one of its 1100 slots occupied, numbers and
// pages in no particular order. With allProfiles the slots walk through
// all 96 distinct profiles, else they share one.
LegacyImage fullLegacyImage(bool allProfiles);

}  // namespace qv::bench
