#pragma once

// What the command-line tests of qvdb share: the built program, run in a
// temporary directory of its own, as a technician runs it.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "testsupport/database_file_bytes.h"
#include "testsupport/file_contents.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace qv::testing {

class QvdbProgramTest : public ::testing::Test {
 protected:
  ProgramResult run(const std::vector<std::string>& args) {
    return runProgram(QVDB_PROGRAM, args, dir.path().string());
  }

  // The small example database written as name in the directory; its bytes.
  std::vector<std::uint8_t> writeSmallDatabase(const std::string& name) {
    auto database = std::make_unique<Database>();
    fillSmallDatabase(database->tables);
    const std::vector<std::uint8_t> bytes = fileBytesOf(*database);
    writeFileBytes(dir.file(name), bytes);
    return bytes;
  }

  TempDir dir;
};

}  // namespace qv::testing
