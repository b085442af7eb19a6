#include "qvdb/check_command.h"

#include <CLI/CLI.hpp>

#include "qvdb/check.h"
#include "qvdb/exit_status.h"
#include "qvdb/program_io.h"

namespace qv::qvdb {

CLI::App* defineCheckCommand(CLI::App& program, CheckOptions& options) {
  CLI::App* command = program.add_subcommand(
      "check", "Inspect a database file record by record and report what is wrong");
  command->add_option("FILE", options.input, "the database file")->required();
  command->add_flag("--json", options.json, "give the report as a JSON document");
  command->add_option("-o,--output", options.output,
                      "write the report to this file instead of the standard output");
  return command;
}

int runCheckCommand(const CheckOptions& options, std::FILE* out, std::FILE* err) {
  InputFile input;
  std::string why;
  if (readInput(options.input, input, why) != statusOk)
    return reportFailure(err, options.input, why);

  const CheckReport report = checkDatabaseFile(input.bytes);
  const std::string data = options.json ? checkReportJson(report, options.input)
                                        : checkReportText(report, options.input);
  if (writeOutput(options.output, data, input, out, why) != statusOk)
    return reportFailure(err, options.output.empty() ? "-" : options.output, why);

  if (!report.walk.readable())
    return reportFailure(err, options.input, report.walk.problems.front().text);
  if (!report.findings.empty()) {
    const std::size_t count = report.findings.size();
    return reportFailure(err, options.input,
                         std::to_string(count) + (count == 1 ? " finding" : " findings"));
  }
  return exitSuccess;
}

}  // namespace qv::qvdb
