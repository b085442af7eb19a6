#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv::web {

// What one program run of a session said: its command line as a user would
// type it, everything it wrote to its error stream, and its exit status.
// output holds what a check wrote to its standard output, the report; the
// data of an export becomes an OutputFile instead.
struct ProgramRun {
  std::string program;  // "upconv", "dblist" or "qvdb"
  std::string command;
  std::string messages;
  int status = 0;
  std::string output;
};

struct OutputFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

enum class InputKind { legacyImage, databaseFile };

struct SessionResult {
  InputKind kind = InputKind::databaseFile;
  // The database file in the working directory that qvdb is run on: the one
  // upconv wrote, or the one chosen; empty when there is none.
  std::string databaseFile;
  std::vector<ProgramRun> runs;     // in the order they ran
  std::vector<OutputFile> outputs;  // the files the runs wrote, by name
};

// A file is a database file when its name has the extension ".QV2" in any
// letter case, or when it begins with a record holding either version's
// format tag; anything else is taken for a QV-410 image.
[[nodiscard]] InputKind kindOf(std::string_view fileName,
                               std::span<const std::uint8_t> bytes);

// Runs the programs on one chosen file in an empty working directory
// (created afresh, everything in it removed first), exactly as a user would
// at a prompt there:
// - a QV-410 image is stored under its own name and converted with
//   "upconv NAME databaseName", then taken out of the directory again; when
//   the conversion succeeds, "dblist" lists the database it wrote;
// - a database file is stored under the path that dblist derives from its
//   name (SITE.QV2 for site.qv2) and listed with "dblist NAME".
// An empty databaseName stands for the letters that begin the file name.
// The outputs are the files the runs left in the directory, a stored
// database file excepted, in name order.
[[nodiscard]] SessionResult runSession(const std::string& workDirectory,
                                       std::string_view fileName,
                                       std::span<const std::uint8_t> bytes,
                                       std::string_view databaseName);

// The runs of qvdb on the session's database file, one call a run, so that
// a page can show what each gave before the next one starts.
enum class QvdbRun {
  check,              // qvdb check -- FILE; the report stays with the run
  exportJson,         // qvdb export -- FILE: NAME.json
  exportSubscribers,  // ... --format csv --table subscribers -- FILE: NAME-subscribers.csv
  exportProfiles,     // NAME-profiles.csv
  exportPrefixes,     // NAME-prefixes.csv
};

// Appends the run to result.runs, and the data of an export that succeeds
// to result.outputs, NAME being the database file's name without its
// extension. Does nothing when the session has no database file.
void runQvdbOn(SessionResult& result, QvdbRun run);

}  // namespace qv::web
