// The whole of upconv, in process, on arbitrary images and names:
//
//   bytes 0 .. 7810   the image file; shorter inputs are short image files
//   the rest          the name argument
//
// Checks what the run promises: a -1 leaves no file, a 0 leaves exactly
// NAME.QV2, and that file reads back with one subscriber per occupied slot,
// sorted by number, every profile index within the table, the three
// converted configuration fields and an intact seal.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/record_stream.h"
#include "fuzz/alarm_ignored.h"
#include "fuzz/database_checks.h"
#include "fuzz/input_file.h"
#include "legacyimage/legacy_image.h"
#include "testsupport/temp_dir.h"
#include "upconv/upconv_run.h"

namespace qv::fuzz {
namespace {

// The leading ASCII letters of the name argument, at most 8, upper-cased.
std::string databaseName(const std::string& argument) {
  std::string name;
  for (char c : argument) {
    if (name.size() == 8) break;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c < 'A' || c > 'Z') break;
    name += c;
  }
  return name;
}

bool occupied(const std::uint8_t* slot) {
  return (slot[0] & legacyTypeMask) != 0 &&
         (slot[legacyMarkerByte] & legacyMarkerMask) == legacyMarker;
}

void checkDatabase(const Database& database, const std::uint8_t* image,
                   const std::string& name) {
  const DatabaseTables& tables = database.tables;
  std::size_t slots = 0;
  for (std::size_t i = 0; i < legacySlotCount; ++i)
    slots += occupied(image + legacySlotsOffset + legacySlotSize * i);
  require(tables.subscriberCount == slots, "one subscriber per occupied slot");
  require(tables.profileCount >= 1 && tables.profileCount <= 96,
          "1 to 96 profiles");
  for (std::uint16_t i = 0; i < tables.subscriberCount; ++i) {
    const std::uint8_t profile = tables.subscribers[i].profile;
    require(profile < tables.profileCount, "profile index within the table");
    if (i > 0) {
      const std::int32_t previous = tables.subscribers[i - 1].number;
      const std::int32_t number = tables.subscribers[i].number;
      require(previous <= number, "subscribers sorted by number");
    }
  }
  const SystemConfig& config = tables.config;
  require(configIsIntact(config) == 1, "configuration block sealed");
  const std::uint8_t channels = image[legacyChannelCountOffset];
  require(config.channelCount == (channels < 16 ? channels : 16),
          "channel count from the image");
  require(config.setting39 == image[legacySetting45Offset],
          "setting 39 from the image");
  require(std::string(config.systemName, strnlen(config.systemName, 8)) == name,
          "database name stored");
}

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace qv;
  using namespace qv::fuzz;
  static const testing::TempDir dir(testing::inMemoryBase());
  static InputFile imageFile;
  static std::FILE* messages = std::fopen("/dev/null", "w");

  const testing::CurrentDirectory inside(dir.path());
  const std::size_t imageSize = std::min(size, legacyImageSize);
  imageFile.assign(data, imageSize);
  const std::string argument =
      size > legacyImageSize
          ? std::string(reinterpret_cast<const char*>(data) + legacyImageSize,
                        size - legacyImageSize)
          : std::string("site");
  // An argument ends at its first zero byte, as on a command line.
  std::string name420 = argument.c_str();

  std::vector<char*> argv = {const_cast<char*>("upconv"),
                             const_cast<char*>(imageFile.path()),
                             name420.data(), nullptr};
  int status = 0;
  {
    const AlarmIgnored quiet;
    status = runUpconv(3, argv.data(), messages);
  }

  const std::vector<std::string> entries = dir.entries();
  const std::string name = databaseName(name420);
  if (imageSize < legacyImageSize || name.empty()) {
    require(status == -1, "a short image or a bad name fails");
    require(entries.empty(), "a failed run leaves no file");
    return 0;
  }
  require(status == 0, "every full image converts");
  require(entries == std::vector<std::string>{name + ".QV2"},
          "a run leaves NAME.QV2 and nothing else");

  auto database = std::make_unique<Database>();
  {
    iqvstr in((name + ".QV2").c_str());
    require(database->readDatabase(in) == statusOk, "the written file reads");
  }
  checkDatabase(*database, data, name);
  dir.clear();
  return 0;
}
