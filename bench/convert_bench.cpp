// Conversion of full QV-410 images: every slot occupied, once with a single
// profile and once with all 96 distinct profiles, where the profile search
// does its most work.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_inputs.h"
#include "db/database.h"
#include "upconv/legacy_converter.h"

namespace qv {
namespace {

// Each conversion gets a fresh database, made outside the timed part.
void runConvert(benchmark::State& state, bool allProfiles,
                std::uint16_t expectedProfiles) {
  const LegacyImage image = bench::fullLegacyImage(allProfiles);
  for (auto _ : state) {
    state.PauseTiming();
    auto database = std::make_unique<Database>();
    state.ResumeTiming();
    LegacyConverter converter("FULL", *database, image);
    converter.convert();
    benchmark::DoNotOptimize(database->tables.subscribers.data());
    state.PauseTiming();
    const bool complete = database->tables.subscriberCount == legacySlotCount &&
                          database->tables.profileCount == expectedProfiles;
    database.reset();
    state.ResumeTiming();
    if (!complete) {
      state.SkipWithError("the image did not convert as built");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(legacySlotCount));
}

void BM_ConvertFullImage(benchmark::State& state) {
  runConvert(state, false, 1);
}
BENCHMARK(BM_ConvertFullImage);

void BM_ConvertAllProfiles(benchmark::State& state) {
  runConvert(state, true, legacyDistinctProfiles);
}
BENCHMARK(BM_ConvertAllProfiles);

}  // namespace
}  // namespace qv
