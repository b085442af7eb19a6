#include "fuzz/qvdb_checks.h"

#include <memory>
#include <nlohmann/json.hpp>

#include "db/database.h"
#include "fuzz/database_checks.h"
#include "qvdb/check.h"
#include "db/database_bytes.h"

namespace qv::fuzz {

void checkQvdbCheckOn(const std::vector<std::uint8_t>& file) {
  const qvdb::CheckReport report = qvdb::checkDatabaseFile(file);
  auto database = std::make_unique<Database>();
  const bool reads = readDatabaseBytes(file, *database) == statusOk;
  require(report.walk.readable() == reads, "check's verdict is the reader's");
  if (!reads) {
    require(!report.walk.problems.front().text.empty(), "a refused file has a reason");
    require(qvdb::firstReadProblem(file) == report.walk.problems.front().text,
            "the first reason is check's first error");
  }
  for (const qvdb::WalkedRecord& record : report.walk.records)
    require(record.end() <= file.size() && record.data.size() == record.length,
            "records lie inside the file");
  const std::string text = qvdb::checkReportText(report, "FUZZ.QV2");
  require(!text.empty() && text.back() == '\n', "the text report is complete");
  const auto json = nlohmann::json::parse(qvdb::checkReportJson(report, "FUZZ.QV2"),
                                          nullptr, false);
  require(!json.is_discarded() && json["readable"] == reads, "the JSON report parses");
}

}  // namespace qv::fuzz
