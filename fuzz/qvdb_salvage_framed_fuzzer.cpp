// qvdb salvage on well-framed records around arbitrary bytes (see
// frameDatabaseFile): headers and chunks whose check words hold.

#include "fuzz/database_framing.h"
#include "fuzz/qvdb_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::checkQvdbSalvageOn(qv::fuzz::frameDatabaseFile(data, size));
  return 0;
}
