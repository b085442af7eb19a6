// The CSV importer on arbitrary text: the first byte picks the table.

#include "fuzz/exchange_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzz::checkCsvImportOn(data, size);
  return 0;
}
