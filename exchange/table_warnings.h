#pragma once

#include <string>
#include <vector>

#include "db/database.h"

namespace qv::exchange {

// Something in tables that the reader accepts but a controller would trip
// over: the importers report these as warnings and import all the same.
// The indexes say where it lies, -1 where it is no subscriber, profile or
// channel.
struct TableWarning {
  int subscriber = -1;
  int profile = -1;
  int channel = -1;
  std::string message;
};

std::vector<TableWarning> warningsOf(const DatabaseTables& tables);

}  // namespace qv::exchange
