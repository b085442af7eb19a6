// A full database (every subscriber and profile slot in use) written to and
// read back from a real file, one whole file per iteration.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>

#include "db/database.h"
#include "db/record_stream.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

std::unique_ptr<Database> fullDatabase() {
  auto database = std::make_unique<Database>();
  DatabaseTables& tables = database->tables;
  tables.subscriberCount = maxSubscribers;
  tables.profileCount = maxProfiles;
  for (std::uint16_t i = 0; i < maxSubscribers; ++i) {
    Subscriber subscriber{};
    subscriber.flags = static_cast<std::uint8_t>(i & 0x02);
    subscriber.number = 1 + 27 * i;
    subscriber.id = static_cast<std::uint8_t>(i * 7);
    subscriber.page = static_cast<std::int16_t>(i % 10000);
    subscriber.enabled = static_cast<std::uint8_t>(i % 5 != 0);
    subscriber.profile = static_cast<std::uint8_t>(i % maxProfiles);
    tables.subscribers[i] = subscriber;
  }
  for (std::uint16_t i = 0; i < maxProfiles; ++i) {
    Profile profile = defaultProfile;
    profile.type = static_cast<std::uint8_t>(i % 3);
    profile.callLimit = static_cast<std::uint16_t>(60 + 30 * i);
    profile.restrictedPrefixMask = static_cast<std::uint8_t>(i);
    tables.profiles[i] = profile;
  }
  return database;
}

void BM_WriteDatabase(benchmark::State& state) {
  const auto database = fullDatabase();
  testing::TempDir dir;
  const std::string path = dir.file("FULL.QV2");
  for (auto _ : state) {
    oqvstr out(path.c_str());
    if (database->writeDatabase(out) != statusOk) {
      state.SkipWithError("writeDatabase failed");
      break;
    }
  }
  const auto fileSize = static_cast<std::int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(state.iterations() * fileSize);
  state.counters["file_bytes"] = static_cast<double>(fileSize);
}
BENCHMARK(BM_WriteDatabase);

void BM_ReadDatabase(benchmark::State& state) {
  testing::TempDir dir;
  const std::string path = dir.file("FULL.QV2");
  {
    const auto database = fullDatabase();
    oqvstr out(path.c_str());
    if (database->writeDatabase(out) != statusOk) std::abort();
  }
  const auto database = std::make_unique<Database>();
  for (auto _ : state) {
    iqvstr in(path.c_str());
    if (database->readDatabase(in) != statusOk ||
        database->tables.subscriberCount != maxSubscribers) {
      state.SkipWithError("readDatabase failed");
      break;
    }
  }
  const auto fileSize = static_cast<std::int64_t>(std::filesystem::file_size(path));
  state.SetBytesProcessed(state.iterations() * fileSize);
  state.counters["file_bytes"] = static_cast<double>(fileSize);
}
BENCHMARK(BM_ReadDatabase);

}  // namespace
}  // namespace qv
