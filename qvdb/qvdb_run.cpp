#include "qvdb/qvdb_run.h"

#include <string>

#include <CLI/CLI.hpp>

#include "qvdb/check_command.h"
#include "qvdb/exit_status.h"
#include "qvdb/export_command.h"
#include "qvdb/import_command.h"
#include "qvdb/salvage_command.h"

namespace qv::qvdb {

namespace {

// The help line of the command that was being parsed when an error came.
std::string helpHint(const CLI::App& program) {
  for (const CLI::App* command : program.get_subcommands())
    return "Run 'qvdb " + command->get_name() + " --help' for its options.";
  return "Run 'qvdb --help' for the commands.";
}

// Help and version text on the standard output; a write that fails there
// (a full disk, a closed descriptor) is a failed run, as for data.
int printed(std::FILE* out, std::FILE* err, const std::string& text) {
  if (std::fputs(text.c_str(), out) < 0 || std::fflush(out) != 0 || std::ferror(out) != 0) {
    std::fprintf(err, "qvdb: cannot write to the standard output\n");
    return exitDataOrFailure;
  }
  return exitSuccess;
}

}  // namespace

int runQvdb(int argc, char** argv, std::FILE* out, std::FILE* err) {
  CLI::App program("Check, export, import and recover QV-420 database files (.QV2).", "qvdb");
  program.set_version_flag("--version", "qvdb " QV_VERSION);
  program.require_subcommand(1);

  CheckOptions check;
  CLI::App* checkCommand = defineCheckCommand(program, check);
  ExportOptions exportOptions;
  CLI::App* exportCommand = defineExportCommand(program, exportOptions);
  ImportOptions importOptions;
  CLI::App* importCommand = defineImportCommand(program, importOptions);
  SalvageOptions salvageOptions;
  CLI::App* salvageCommand = defineSalvageCommand(program, salvageOptions);

  try {
    program.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return printed(out, err, program.help());
  } catch (const CLI::CallForVersion& version) {
    return printed(out, err, std::string(version.what()) + "\n");
  } catch (const CLI::ParseError& error) {
    std::fprintf(err, "qvdb: %s\n%s\n", error.what(), helpHint(program).c_str());
    return exitUsage;
  }

  if (*checkCommand) return runCheckCommand(check, out, err);
  if (*exportCommand) return runExportCommand(exportOptions, out, err);
  if (*importCommand) return runImportCommand(importOptions, out, err);
  if (*salvageCommand) return runSalvageCommand(salvageOptions, err);
  return exitUsage;  // require_subcommand(1) lets no other case through
}

}  // namespace qv::qvdb
