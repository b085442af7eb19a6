// The whole of dblist on well-framed records around arbitrary bytes (see
// frameDatabaseFile), so that most inputs get past the reader to the report.

#include "fuzz/database_framing.h"
#include "fuzz/dblist_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  qv::fuzz::checkDblistOn(qv::fuzz::frameDatabaseFile(data, size));
  return 0;
}
