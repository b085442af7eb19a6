#include "db/profile_names.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

// Every stored byte: a value with a name comes back from its name, and the
// names end exactly after the last known value.
TEST(ProfileNames, EveryStoredValueRoundTripsOrHasNoName) {
  for (unsigned value = 0; value <= 255; ++value) {
    SCOPED_TRACE(value);
    const auto byte = static_cast<std::uint8_t>(value);
    const auto type = callTypeName(byte);
    EXPECT_EQ(type.has_value(), value <= maxCallType);
    if (type) {
      EXPECT_EQ(callTypeOf(*type), byte);
    }
    const auto mode = secureSpeechName(byte);
    EXPECT_EQ(mode.has_value(), value <= maxSecureSpeechMode);
    if (mode) {
      EXPECT_EQ(secureSpeechOf(*mode), byte);
    }
  }
}

TEST(ProfileNames, NamesMatchExactlyAndListInOrder) {
  EXPECT_EQ(callTypeOf("Group"), 2);
  EXPECT_EQ(secureSpeechOf("Mode 4"), 4);
  for (const char* name : {"group", "Group ", "", "Mode 5", "Mode"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(callTypeOf(name));
    EXPECT_FALSE(secureSpeechOf(name));
  }
  EXPECT_EQ(callTypeNameList(), "Half-Duplex, Full-Duplex, Group");
  EXPECT_EQ(secureSpeechNameList(), "Off, Mode 1, Mode 2, Mode 3, Mode 4");
}

}  // namespace
}  // namespace qv
