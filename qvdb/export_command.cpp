#include "qvdb/export_command.h"

#include <memory>

#include <CLI/CLI.hpp>

#include "db/database.h"
#include "db/database_bytes.h"
#include "exchange/csv_tables.h"
#include "exchange/json_document.h"
#include "qvdb/check.h"
#include "qvdb/exit_status.h"
#include "qvdb/program_io.h"

namespace qv::qvdb {

namespace {

std::string csvOf(const DatabaseTables& tables, const std::string& table) {
  if (table == "profiles")
    return exchange::profilesCsv({tables.profiles.data(), tables.profileCount});
  if (table == "prefixes") return exchange::prefixesCsv(tables.config);
  return exchange::subscribersCsv({tables.subscribers.data(), tables.subscriberCount});
}

}  // namespace

CLI::App* defineExportCommand(CLI::App& program, ExportOptions& options) {
  CLI::App* command = program.add_subcommand(
      "export", "Write a database file as a JSON document or one table as CSV");
  command->add_option("FILE", options.input, "the database file")->required();
  command->add_option("--format", options.format, "json (the whole database) or csv (one table)")
      ->check(CLI::IsMember({"json", "csv"}))
      ->capture_default_str();
  command->add_option("--table", options.table,
                      "with --format csv: subscribers (the default), profiles or prefixes")
      ->check(CLI::IsMember({"subscribers", "profiles", "prefixes"}));
  command->add_option("-o,--output", options.output,
                      "write to this file instead of the standard output");
  return command;
}

int runExportCommand(const ExportOptions& options, std::FILE* out, std::FILE* err) {
  if (!options.table.empty() && options.format != "csv") {
    std::fprintf(err, "qvdb: --table goes with --format csv\n"
                      "Run 'qvdb export --help' for its options.\n");
    return exitUsage;
  }
  InputFile input;
  std::string why;
  if (readInput(options.input, input, why) != statusOk)
    return reportFailure(err, options.input, why);

  const std::string problem = firstReadProblem(input.bytes);
  auto database = std::make_unique<Database>();
  if (!problem.empty()) return reportFailure(err, options.input, problem);
  if (readDatabaseBytes(input.bytes, *database) != statusOk)
    return reportFailure(err, options.input, "the file does not read");

  const std::string data = options.format == "csv" ? csvOf(database->tables, options.table)
                                                   : exchange::exportJson(database->tables);
  if (writeOutput(options.output, data, input, out, why) != statusOk)
    return reportFailure(err, options.output.empty() ? "-" : options.output, why);
  return exitSuccess;
}

}  // namespace qv::qvdb
