#pragma once

#include "legacyimage/legacy_image.h"

namespace qv {

// The QV-410 image that ships as samples/SAMPLE.410: a small site with
// dispatch groups, duplex mobiles and a few units out of service, stored in
// slot order as a controller fills and empties its slots over the years.
LegacyImage sampleLegacyImage();

}  // namespace qv
