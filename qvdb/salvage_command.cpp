#include "qvdb/salvage_command.h"

#include <CLI/CLI.hpp>

#include "exchange/csv_tables.h"
#include "host/replacement_file.h"
#include "host/same_file.h"
#include "qvdb/exit_status.h"
#include "qvdb/program_io.h"
#include "qvdb/salvage.h"

namespace qv::qvdb {

namespace {

// Whether writing both paths would replace one file: by identity when both
// exist, else by where a write would go, so that two new files of one name
// are not written one over the other.
bool sameOutput(const std::string& first, const std::string& second) {
  return first == second || isSameFile(first.c_str(), second.c_str()) ||
         replacesOnePlace(first, second);
}

}  // namespace

CLI::App* defineSalvageCommand(CLI::App& program, SalvageOptions& options) {
  CLI::App* command = program.add_subcommand(
      "salvage", "Recover every intact record of a damaged database file");
  command->add_option("FILE", options.input, "the damaged database file")->required();
  command->add_option("-o,--output", options.output,
                      "write the recovered database (version 2) to this file");
  command->add_option("--subscribers-csv", options.subscribersCsv,
                      "write the intact subscribers as CSV to this file");
  return command;
}

int runSalvageCommand(const SalvageOptions& options, std::FILE* err) {
  if (options.output.empty() && options.subscribersCsv.empty()) {
    std::fprintf(err, "qvdb: salvage needs -o FILE, --subscribers-csv FILE or both\n"
                      "Run 'qvdb salvage --help' for its options.\n");
    return exitUsage;
  }
  if (!options.output.empty() && !options.subscribersCsv.empty() &&
      sameOutput(options.output, options.subscribersCsv)) {
    std::fprintf(err, "qvdb: -o and --subscribers-csv name the same file\n"
                      "Run 'qvdb salvage --help' for its options.\n");
    return exitUsage;
  }

  InputFile input;
  std::string why;
  if (readInput(options.input, input, why) != statusOk)
    return reportFailure(err, options.input, why);

  const SalvagePlan plan = planSalvage(input.bytes);
  for (const std::string& line : salvageReport(plan)) reportMessage(err, options.input, line);

  bool complete = plan.everythingRecovered();
  if (!options.output.empty()) {
    std::vector<std::uint8_t> database;
    if (!recoveredDatabase(plan, input.bytes, database)) {
      complete = false;  // the report has said why: no header to trust
    } else if (writeOutput(options.output, {reinterpret_cast<const char*>(database.data()),
                                            database.size()},
                           input, nullptr, why) != statusOk) {
      reportMessage(err, options.output, why);
      complete = false;
    } else {
      reportMessage(err, options.output, "written");
    }
  }
  if (!options.subscribersCsv.empty() && !options.output.empty() &&
      isSameFile(options.output.c_str(), options.subscribersCsv.c_str())) {
    // A name that only the written file showed to be the same (a letter
    // case on a case-blind file system): the database stays as written.
    reportMessage(err, options.subscribersCsv, "is the file just written; not written");
    complete = false;
  } else if (!options.subscribersCsv.empty()) {
    const std::string csv = exchange::subscribersCsv(plan.kept);
    if (writeOutput(options.subscribersCsv, csv, input, nullptr, why) != statusOk) {
      reportMessage(err, options.subscribersCsv, why);
      complete = false;
    } else {
      reportMessage(err, options.subscribersCsv,
                    std::to_string(plan.kept.size()) + " intact subscribers written");
    }
  }
  return complete ? exitSuccess : exitDataOrFailure;
}

}  // namespace qv::qvdb
