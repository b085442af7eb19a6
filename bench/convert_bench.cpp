// Conversion of QV-410 images of 0, 550 and 1100 occupied slots and of 1,
// 24 and 96 distinct profiles: run.sh checks that the cost of a slot stays
// the same as the slots and the profiles grow.
#include <benchmark/benchmark.h>

#include <memory>

#include "db/database.h"
#include "testsupport/bench_inputs.h"
#include "upconv/legacy_converter.h"

namespace qv {
namespace {

// Each conversion gets a fresh database, made outside the timed part.
void BM_Convert(benchmark::State& state) {
  const auto slots = static_cast<std::size_t>(state.range(0));
  const auto profiles = static_cast<std::size_t>(state.range(1));
  const LegacyImage image = bench::legacyImage(slots, profiles);
  for (auto _ : state) {
    state.PauseTiming();
    auto database = std::make_unique<Database>();
    state.ResumeTiming();
    LegacyConverter converter("FULL", *database, image);
    converter.convert();
    benchmark::DoNotOptimize(database->tables.subscribers.data());
    state.PauseTiming();
    const bool complete =
        database->tables.subscriberCount == slots &&
        database->tables.profileCount == (slots == 0 ? 1 : profiles);
    database.reset();
    state.ResumeTiming();
    if (!complete) {
      state.SkipWithError("the image did not convert as built");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Convert)
    ->Args({0, 1})
    ->Args({550, 1})
    ->Args({1100, 1})
    ->Args({550, 96})
    ->Args({1100, 24})
    ->Args({1100, 96});

}  // namespace
}  // namespace qv
