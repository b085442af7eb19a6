// qvdb check on arbitrary database file bytes.

#include <vector>

#include "fuzz/qvdb_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::checkQvdbCheckOn(std::vector<std::uint8_t>(data, data + size));
  return 0;
}
