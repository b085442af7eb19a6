// qvdb check on well-framed records around arbitrary bytes (see
// frameDatabaseFile): past the check words to the tag, header and chunk
// checks and to the findings.

#include "fuzz/database_framing.h"
#include "fuzz/qvdb_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::checkQvdbCheckOn(qv::fuzz::frameDatabaseFile(data, size));
  return 0;
}
