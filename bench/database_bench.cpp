// A full database (every subscriber and profile slot in use) written to and
// read back from a real file, one whole file per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "db/database.h"
#include "db/record_stream.h"
#include "testsupport/bench_inputs.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

void BM_WriteDatabase(benchmark::State& state) {
  const auto database = bench::fullDatabase();
  testing::TempDir dir;
  const std::string path = dir.file("FULL.QV2");
  for (auto _ : state) {
    // A fresh file each time: emptying one that holds data makes the file
    // system start writing it back, a cost of the disk, not of the writer.
    std::remove(path.c_str());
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
    const auto database = bench::fullDatabase();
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
