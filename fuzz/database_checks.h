#pragma once

#include "db/database.h"
#include "fuzz/input_file.h"

namespace qv::fuzz {

// Ends the run with a crash the fuzzing engine records, naming the broken
// property.
[[noreturn]] void fail(const char* property);

inline void require(bool holds, const char* property) {
  if (!holds) fail(property);
}

// What a read must leave whatever the file held: counts within the
// capacities. After a successful read moreover no subscriber in use carries
// the transient mark, and the tables survive a write and a second read
// unchanged. scratch receives the written file.
void checkReadOutcome(const Database& database, Status status,
                      InputFile& scratch);

}  // namespace qv::fuzz
