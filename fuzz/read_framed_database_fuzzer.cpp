// readDatabase on well-framed records around arbitrary bytes (see
// frameDatabaseFile): the check words hold, so the tag, header and chunk
// checks are what the fuzzer meets.

#include <memory>

#include "db/database.h"
#include "db/record_stream.h"
#include "fuzz/database_checks.h"
#include "fuzz/database_framing.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  static qv::fuzz::InputFile input;
  static qv::fuzz::InputFile scratch;
  const std::vector<std::uint8_t> file = qv::fuzz::frameDatabaseFile(data, size);
  input.assign(file.data(), file.size());

  auto database = std::make_unique<qv::Database>();
  qv::iqvstr in(input.path());
  const qv::Status status = database->readDatabase(in);
  qv::fuzz::checkReadOutcome(*database, status, scratch);
  return 0;
}
