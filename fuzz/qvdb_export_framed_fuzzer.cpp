// qvdb export on well-framed records around arbitrary bytes (see
// frameDatabaseFile): past the check words to files that read, and so to
// the exporters and the importers behind them.

#include "fuzz/database_framing.h"
#include "fuzz/exchange_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::checkExportOn(qv::fuzz::frameDatabaseFile(data, size));
  return 0;
}
