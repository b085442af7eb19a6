#include "web/timing/library_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "db/database.h"
#include "db/record_stream.h"
#include "dblist/report_writer.h"
#include "host/replacement_file.h"
#include "testsupport/bench_inputs.h"
#include "upconv/legacy_converter.h"

namespace qv::web {

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// A browser's clock counts in steps of up to a tenth of a millisecond, about
// a tenth of one conversion; each round therefore times a batch of calls.
constexpr int callsPerRound = 20;

double millisecondsPerCall(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() /
         callsPerRound;
}

}  // namespace

bool timeLibraryWork(const std::string& directory, int rounds,
                     LibraryTimes& times) {
  const std::string databasePath = directory + "/FULL.QV2";
  const std::string listingPath = directory + "/FULL.TXT";
  const std::string convertedPath = directory + "/CONVERT.QV2";
  {
    const auto full = bench::fullDatabase();
    oqvstr out(databasePath.c_str());
    if (full->writeDatabase(out) != statusOk) return false;
  }
  const LegacyImage image = bench::legacyImage(legacySlotCount, legacyDistinctProfiles);

  std::vector<double> readAndList;
  std::vector<double> convert;
  for (int round = 0; round < rounds; ++round) {
    Clock::time_point start = Clock::now();
    for (int call = 0; call < callsPerRound; ++call) {
      const auto database = std::make_unique<Database>();
      iqvstr in(databasePath.c_str());
      if (database->readDatabase(in) != statusOk) return false;
      // Written and then discarded, as the native listing benchmark does:
      // committing adds the disk's flush, which is no work of the library.
      std::string listing;
      ReportWriter writer(*database, listing);
      const Status written = writer.writeReport();
      ReplacementFile file;
      if (written != statusOk || file.create(listingPath) != statusOk ||
          file.write(listing.data(), listing.size()) != statusOk)
        return false;
      file.discard();
    }
    readAndList.push_back(millisecondsPerCall(start));

    start = Clock::now();
    for (int call = 0; call < callsPerRound; ++call) {
      const auto database = std::make_unique<Database>();
      LegacyConverter converter("FULL", *database, image);
      converter.convert();
      oqvstr out(convertedPath.c_str());
      if (database->writeDatabase(out) != statusOk) return false;
    }
    convert.push_back(millisecondsPerCall(start));
  }
  times.readAndListMs = median(readAndList);
  times.convertMs = median(convert);
  return true;
}

}  // namespace qv::web
