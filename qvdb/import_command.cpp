#include "qvdb/import_command.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "db/database.h"
#include "db/database_bytes.h"
#include "db/database_name.h"
#include "exchange/csv_tables.h"
#include "exchange/json_document.h"
#include "host/filesystem_path.h"
#include "host/same_file.h"
#include "qvdb/check.h"
#include "qvdb/exit_status.h"
#include "qvdb/program_io.h"

namespace qv::qvdb {

namespace {

int usage(std::FILE* err, const char* problem) {
  std::fprintf(err, "qvdb: %s\nRun 'qvdb import --help' for its options.\n", problem);
  return exitUsage;
}

std::string_view textOf(const InputFile& input) {
  return {reinterpret_cast<const char*>(input.bytes.data()), input.bytes.size()};
}

// Every diagnostic as FILE:LINE:COLUMN: message; true when one is an error.
void reportDiagnostics(std::FILE* err, const exchange::Diagnostics& diagnostics) {
  for (const exchange::Diagnostic& d : diagnostics.items())
    std::fprintf(err, "%s:%d:%d: %s%s\n", d.source.c_str(), d.position.line,
                 d.position.column, d.warning ? "warning: " : "", d.message.c_str());
  if (diagnostics.errorsLeftOut() > 0)
    std::fprintf(err, "qvdb: %zu more errors not shown\n", diagnostics.errorsLeftOut());
}

}  // namespace

CLI::App* defineImportCommand(CLI::App& program, ImportOptions& options) {
  CLI::App* command = program.add_subcommand(
      "import", "Write a database file from a JSON document or from CSV tables");
  command->add_option("FILE", options.document, "a JSON document that qvdb export wrote");
  command->add_option("--subscribers", options.subscribers, "the subscriber table as CSV");
  command->add_option("--profiles", options.profiles, "the profile table as CSV");
  command->add_option("--prefixes", options.prefixes, "the telephone prefix lists as CSV");
  command->add_option("--base", options.base,
                      "the database file that gives everything the CSV tables do not"
                      " (default: a new database named after the output file)");
  command->add_option("-o,--output", options.output, "the database file to write")->required();
  return command;
}

int runImportCommand(const ImportOptions& options, std::FILE*, std::FILE* err) {
  const bool csv = !options.subscribers.empty();
  if (options.document.empty() == !csv)
    return usage(err, "give either a JSON document or --subscribers");
  if (!csv && (!options.profiles.empty() || !options.prefixes.empty() || !options.base.empty()))
    return usage(err, "--profiles, --prefixes and --base go with --subscribers");

  // Every input, read before anything else, so that the output is checked
  // against each of them.
  std::vector<std::pair<std::string, InputFile>> inputs;
  for (const std::string* path : {&options.document, &options.subscribers, &options.profiles,
                                  &options.prefixes, &options.base}) {
    if (path->empty()) continue;
    InputFile input;
    std::string why;
    if (readInput(*path, input, why) != statusOk) return reportFailure(err, *path, why);
    inputs.emplace_back(*path, std::move(input));
  }
  auto inputOf = [&](const std::string& path) -> const InputFile* {
    for (const auto& [name, input] : inputs)
      if (!path.empty() && name == path) return &input;
    return nullptr;
  };
  for (const auto& [name, input] : inputs)
    if (isSameFile(input.hostPath.c_str(), options.output.c_str()))
      return reportFailure(err, options.output,
                           "is the input file " + name + "; refusing to write over it");

  auto database = std::make_unique<Database>();
  exchange::Diagnostics diagnostics;
  Status status = statusFailed;
  if (!csv) {
    diagnostics.setSource(options.document);
    status = exchange::importJson(textOf(*inputOf(options.document)), database->tables,
                                  diagnostics);
  } else {
    if (const InputFile* base = inputOf(options.base)) {
      const std::string problem = firstReadProblem(base->bytes);
      if (!problem.empty()) return reportFailure(err, options.base, problem);
      if (readDatabaseBytes(base->bytes, *database) != statusOk)
        return reportFailure(err, options.base, "the file does not read");
    } else {
      // A new database, named as upconv names one: after the file it goes to.
      const std::string name =
          databaseNameOf(hostPathOf(filesystemPath(options.output).stem()));
      std::memset(database->tables.config.systemName, 0, sizeof database->tables.config.systemName);
      std::memcpy(database->tables.config.systemName, name.data(), name.size());
    }
    exchange::CsvTables tables;
    tables.subscribers = textOf(*inputOf(options.subscribers));
    tables.subscribersName = options.subscribers;
    if (const InputFile* profiles = inputOf(options.profiles)) {
      tables.profiles = textOf(*profiles);
      tables.profilesName = options.profiles;
    }
    if (const InputFile* prefixes = inputOf(options.prefixes)) {
      tables.prefixes = textOf(*prefixes);
      tables.prefixesName = options.prefixes;
    }
    status = exchange::importCsvTables(tables, database->tables, diagnostics);
  }
  reportDiagnostics(err, diagnostics);
  if (status != statusOk)
    return reportFailure(err, options.output,
                         "not written: " + std::to_string(diagnostics.errorCount()) +
                             (diagnostics.errorCount() == 1 ? " error" : " errors"));

  std::vector<std::uint8_t> file;
  std::string why;
  if (writeDatabaseBytes(*database, file) != statusOk)
    return reportFailure(err, options.output, "cannot write the file");
  const std::string_view data(reinterpret_cast<const char*>(file.data()), file.size());
  if (writeOutput(options.output, data, inputs.front().second, nullptr, why) != statusOk)
    return reportFailure(err, options.output, why);
  return exitSuccess;
}

}  // namespace qv::qvdb
