#include "legacyimage/legacy_image_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "legacyimage/sample_image.h"
#include "testsupport/file_contents.h"

namespace qv {
namespace {

TEST(LegacyImageBuilder, EncodesSlotsAsTheLegacyControllerStoresThem) {
  struct Case {
    LegacyEntry entry;
    LegacySlot bytes;
  } cases[] = {
      {{2, 3, true, false, true, "12345", 123},
       {0x6E, 0x01, 0x23, 0x45, 0x0D, 0x01, 0x23}},
      {{3, 7, false, true, false, "7", 4721},
       {0xF3, 0x07, 0xFF, 0xFF, 0x0D, 0x47, 0x21}},
      {{1, 0, false, false, true, "", 0},
       {0x05, 0x0F, 0xFF, 0xFF, 0x0D, 0x00, 0x00}},
      {{1, 0, false, false, false, "007", 9999},
       {0x01, 0x00, 0x07, 0xFF, 0x0D, 0x99, 0x99}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.digits);
    EXPECT_EQ(encodeLegacySlot(c.entry), c.bytes);
  }
}

TEST(LegacyImageBuilder, PlacesFieldsAtTheirOffsets) {
  LegacyImageBuilder builder;
  builder.duplexActivityTimer(1).setting45(2).channelCount(3).subscriberId(4)
      .groupActivityTimer(5)
      .slot(0, LegacySlot{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17})
      .slot(1099, LegacySlot{0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27});
  LegacyImage expected{};
  expected[44] = 1;
  expected[45] = 2;
  expected[71] = 3;
  expected[89] = 4;
  expected[7808] = 5;
  for (int i = 0; i < 7; ++i) {
    expected[97 + i] = static_cast<std::uint8_t>(0x11 + i);
    expected[7790 + i] = static_cast<std::uint8_t>(0x21 + i);
  }
  EXPECT_EQ(builder.image(), expected);
}

// The bundled sample is what make_sample_image writes; after a change to
// the sample, rebuild it with the update-sample target.
TEST(SampleImage, CommittedFileMatchesTheBuilder) {
  const std::vector<std::uint8_t> committed =
      testing::readFileBytes(QV_SOURCE_DIR "/samples/SAMPLE.410");
  const LegacyImage image = sampleLegacyImage();
  EXPECT_EQ(committed, std::vector<std::uint8_t>(image.begin(), image.end()));
}

}  // namespace
}  // namespace qv
