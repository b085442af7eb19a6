// make_bench_inputs DIR: writes the inputs of the whole-process timings into
// DIR: FULL.410, a QV-410 image with all 1100 slots occupied and all 96
// distinct profiles, and FULL.QV2, a database with all 4096 subscribers and
// all 99 profiles in use.
#include <cstdio>
#include <string>

#include "db/record_stream.h"
#include "testsupport/bench_inputs.h"
#include "upconv/legacy_converter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: make_bench_inputs directory\n");
    return 1;
  }
  const std::string directory = argv[1];

  const qv::LegacyImage image = qv::bench::legacyImage(qv::legacySlotCount, qv::legacyDistinctProfiles);
  const std::string imagePath = directory + "/FULL.410";
  std::FILE* file = std::fopen(imagePath.c_str(), "wb");
  const bool imageWritten =
      file != nullptr &&
      std::fwrite(image.data(), 1, image.size(), file) == image.size();
  if (file == nullptr || std::fclose(file) != 0 || !imageWritten) {
    std::fprintf(stderr, "make_bench_inputs: cannot write %s\n", imagePath.c_str());
    return 1;
  }

  const auto database = qv::bench::fullDatabase();
  const std::string databasePath = directory + "/FULL.QV2";
  qv::oqvstr stream(databasePath.c_str());
  const bool databaseWritten = database->writeDatabase(stream) == qv::statusOk;
  stream.close();
  if (!databaseWritten || stream.fail()) {
    std::fprintf(stderr, "make_bench_inputs: cannot write %s\n", databasePath.c_str());
    return 1;
  }
  return 0;
}
