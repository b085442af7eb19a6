// The JSON importer on arbitrary text.

#include <string_view>

#include "fuzz/exchange_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::checkJsonImportOn(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
