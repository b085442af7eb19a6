#pragma once

#include <string>
#include <vector>

#include "db/database.h"

namespace qv::exchange {

// A finding of `qvdb check` in the file that tables make: something the
// reader accepts but a controller would trip over. The importers report
// these as warnings and import all the same. The indexes say where it
// lies, -1 where it is no subscriber, profile or configuration byte.
struct TableWarning {
  int subscriber = -1;
  int profile = -1;
  int configOffset = -1;  // byte of the configuration block
  std::string kind;       // the finding's name, such as "outOfOrder"
  std::string message;
};

std::vector<TableWarning> warningsOf(const DatabaseTables& tables);

}  // namespace qv::exchange
