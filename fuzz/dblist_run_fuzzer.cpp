// The whole of dblist on arbitrary database file bytes.

#include <vector>

#include "fuzz/dblist_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  qv::fuzz::checkDblistOn(std::vector<std::uint8_t>(data, data + size));
  return 0;
}
