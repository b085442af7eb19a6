#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "db/database.h"
#include "db/record_stream.h"
#include "db/records.h"
#include "db/system_config.h"

namespace qv {

// A database file is a run of scrambled records:
//   leading tag | header | subscriber chunks (none or more) | trailing tag
// The tag names the file's version by the sizes of the structures it carries.
// The header holds both counts, the configuration block and the profiles in
// use; the chunks carry the subscribers in use as one run of bytes.

// Ten bytes: four zero bytes, then configSize, profileSize and subscriberSize
// as little-endian words. Always handled as a whole: written as is, compared
// byte for byte.
using FormatTag = std::array<std::uint8_t, 10>;

inline constexpr FormatTag formatTagV2 = {0, 0, 0, 0, 0xD3, 0x02,
                                          0x09, 0x00, 0x0A, 0x00};
inline constexpr FormatTag formatTagV1 = {0, 0, 0, 0, 0x93, 0x02,
                                          0x09, 0x00, 0x0A, 0x00};
static_assert(formatTagV2[4] + 256 * formatTagV2[5] == configSize);
static_assert(formatTagV1[4] + 256 * formatTagV1[5] == configV1Size);
static_assert(formatTagV2[6] == sizeof(Profile));
static_assert(formatTagV2[8] == sizeof(Subscriber));

// The work buffer of writer and reader, and the largest record data of a
// database file. 16384 is not a multiple of 10, so a chunk can end inside a
// subscriber record; the reader joins chunks as one run of bytes.
inline constexpr std::size_t chunkSize = 16384;

inline constexpr std::size_t countsSize = 4;  // subscriberCount, profileCount
inline constexpr std::size_t headerSizeV2 = countsSize + configSize;    // 727
inline constexpr std::size_t headerSizeV1 = countsSize + configV1Size;  // 663

// The file that full tables make: two tags and the header with every
// profile, each a record, then the subscribers in records of at most one
// chunk. No database file is larger.
inline constexpr std::size_t fullSubscriberTableSize =
    sizeof(Subscriber) * maxSubscribers;
inline constexpr std::size_t maxDatabaseFileSize =
    2 * (recordFramingSize + sizeof(FormatTag)) + recordFramingSize +
    headerSizeV2 + sizeof(Profile) * maxProfiles + fullSubscriberTableSize +
    recordFramingSize *
        ((fullSubscriberTableSize + chunkSize - 1) / chunkSize);
static_assert(maxDatabaseFileSize == 42634);

}  // namespace qv
