// The listing of databases of 0, 1024 and 4096 subscribers (all 99 profiles
// in each), written through the listing stream into a real file. The cost of
// one subscriber line is the difference to the empty table divided by the
// count; run.sh checks that it stays flat as the table grows.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/bench_inputs.h"
#include "dblist/report_writer.h"
#include "host/safe_output.h"
#include "host/text_file.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

void BM_WriteReport(benchmark::State& state) {
  const auto database =
      bench::fullDatabase(static_cast<std::uint16_t>(state.range(0)));
  testing::TempDir dir;
  const std::string path = dir.file("FULL.TXT");
  for (auto _ : state) {
    // A fresh temporary file each time, discarded rather than committed:
    // the flush to the disk is a cost of the disk, not of the listing.
    ReplacementFile file;
    TextFile text;
    if (file.create(path) != statusOk || text.open(file) != statusOk) {
      state.SkipWithError("cannot open the listing");
      break;
    }
    ReportWriter writer(*database, text.stream());
    const Status written = writer.writeReport();
    if (text.close() != statusOk || written != statusOk) {
      state.SkipWithError("the listing was not written");
      break;
    }
    file.discard();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteReport)->Arg(0)->Arg(1024)->Arg(4096);

}  // namespace
}  // namespace qv
