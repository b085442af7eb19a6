#include "legacyimage/sample_image.h"

#include "legacyimage/legacy_image_builder.h"

namespace qv {

namespace {

constexpr std::uint8_t halfDuplex = 1;
constexpr std::uint8_t fullDuplex = 2;
constexpr std::uint8_t group = 3;

struct SampleSlot {
  std::size_t slot;
  LegacyEntry entry;
};

// type, call limit code, line 2, restricted, in service, digits, page
constexpr SampleSlot sampleSlots[] = {
    {0, {group, 2, false, false, true, "1", 1}},
    {1, {group, 2, false, false, true, "2", 2}},
    {2, {group, 4, false, true, true, "3", 3}},
    {3, {group, 7, true, false, true, "9", 9}},
    {4, {group, 2, false, false, false, "0", 0}},
    {5, {group, 0, false, true, true, "10", 10}},
    {6, {group, 1, false, false, true, "11", 11}},
    {7, {group, 4, true, true, true, "20", 20}},
    {10, {halfDuplex, 3, true, false, true, "100", 100}},
    {11, {halfDuplex, 3, true, false, true, "101", 101}},
    {12, {halfDuplex, 3, true, false, true, "102", 102}},
    {13, {halfDuplex, 3, true, false, false, "103", 103}},
    {14, {halfDuplex, 1, false, false, true, "104", 104}},
    {15, {halfDuplex, 1, false, true, true, "105", 105}},
    {16, {halfDuplex, 0, false, true, true, "07", 7}},
    {17, {halfDuplex, 0, false, true, true, "007", 7}},
    {20, {fullDuplex, 5, true, false, true, "2001", 2001}},
    {21, {fullDuplex, 5, true, false, true, "2002", 2002}},
    {22, {fullDuplex, 6, true, false, true, "2003", 2003}},
    {23, {fullDuplex, 7, true, false, true, "2100", 2100}},
    {24, {fullDuplex, 5, false, true, false, "2101", 2101}},
    {25, {fullDuplex, 2, false, true, true, "2102", 2102}},
    {30, {halfDuplex, 4, true, true, true, "3010", 3010}},
    {31, {halfDuplex, 4, true, true, true, "3011", 3011}},
    {32, {halfDuplex, 4, false, false, true, "3012", 3012}},
    {33, {halfDuplex, 6, true, false, false, "3013", 3013}},
    {40, {fullDuplex, 3, true, false, true, "45000", 4500}},
    {41, {fullDuplex, 3, true, false, true, "45001", 4501}},
    {42, {fullDuplex, 3, true, true, true, "45002", 4502}},
    {43, {fullDuplex, 7, true, false, true, "47110", 4711}},
    {44, {fullDuplex, 0, false, false, false, "99999", 9999}},
    {45, {fullDuplex, 1, true, false, true, "00000", 0}},
    // Added later into slots freed at the front: unsorted numbers.
    {8, {halfDuplex, 2, true, false, true, "555", 555}},
    {9, {group, 3, false, false, true, "5", 5}},
    {18, {halfDuplex, 2, true, false, true, "12345", 1234}},
    {19, {fullDuplex, 4, true, false, false, "6", 6}},
    {50, {halfDuplex, 2, false, false, true, "88", 88}},
    {51, {group, 6, true, true, true, "77", 77}},
    {200, {halfDuplex, 5, true, false, true, "9000", 9000}},
    {1099, {fullDuplex, 7, true, true, true, "31337", 3133}},
};

}  // namespace

LegacyImage sampleLegacyImage() {
  LegacyImageBuilder builder;
  builder.duplexActivityTimer(30)
      .groupActivityTimer(45)
      .setting45(12)
      .channelCount(5)
      .subscriberId(0x21);
  for (const SampleSlot& sample : sampleSlots) {
    builder.slot(sample.slot, sample.entry);
  }
  // A deleted entry keeps its bytes but loses its type code, and a slot the
  // controller never finished writing lacks the marker: neither converts.
  LegacySlot deleted = encodeLegacySlot({halfDuplex, 2, true, false, true,
                                         "4444", 4444});
  deleted[0] &= static_cast<std::uint8_t>(~legacyTypeMask);
  builder.slot(60, deleted);
  LegacySlot unfinished = encodeLegacySlot({fullDuplex, 3, true, false, true,
                                            "4445", 4445});
  unfinished[legacyMarkerByte] = 0xFF;
  builder.slot(61, unfinished);
  return builder.image();
}

}  // namespace qv
