#include "dblist/dblist_run.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/database_file.h"
#include "db/record_stream.h"
#include "dblist/path_parts.h"
#include "dblist/report_writer.h"
#include "host/dos_path.h"
#include "host/filesystem_path.h"
#include "host/replacement_file.h"
#include "host/same_file.h"

namespace qv {

namespace {

constexpr int exitFailure = -1;

// The file that full tables make: two tags and the header with every
// profile, each a record, then the subscribers in records of at most one
// chunk. A record adds a seed, a length and a check word to its data.
constexpr std::size_t recordFraming = 6;
constexpr std::size_t fullTableBytes = sizeof(Subscriber) * maxSubscribers;
constexpr std::size_t fullDatabaseFileSize =
    2 * (recordFraming + sizeof(FormatTag)) + recordFraming + headerSizeV2 +
    sizeof(Profile) * maxProfiles + fullTableBytes +
    recordFraming * ((fullTableBytes + chunkSize - 1) / chunkSize);
static_assert(fullDatabaseFileSize == 42634);

// Room for the largest database file and the byte that a file buffer keeps
// back, so that the input is read with one call.
constexpr std::size_t inputBufferSize = 65536;
static_assert(inputBufferSize > fullDatabaseFileSize);

// The listing is made in memory and goes through a replacement of its
// target in one write; the replacement takes the target's place only once
// it is written and flushed, so a failed run never leaves a partial listing
// under the name and an earlier listing survives it.
Status writeListing(const Database& database, const std::string& hostPath) {
  std::string listing;
  ReportWriter writer(database, listing);
  if (writer.writeReport() != statusOk) return statusFailed;
  ReplacementFile replacement;
  if (replacement.create(hostPath) != statusOk ||
      replacement.write(listing.data(), listing.size()) != statusOk)
    return statusFailed;
  return replacement.commit();
}

}  // namespace

int runDblist(int argc, char** argv, std::FILE* err) {
  std::fprintf(err, "QV-420 Database Text Converter.\n");
  std::fprintf(err, "Version 1.20 - text listing of QV-420 database files\n");

  // An argument that does not fit the 80-byte path buffer with its zero is
  // refused like a missing one rather than cut to another file's name.
  if (argc < 2 || std::strlen(argv[1]) >= pathBufferSize) {
    std::fprintf(err, "Usage: dblist name420\n");
    return exitFailure;
  }

  ReportPaths paths;
  std::string inputHost;
  // Only a regular file is read: opening a named pipe would wait for a
  // writer, and reading a device need never end.
  std::error_code ignored;
  if (deriveReportPaths(argv[1], paths) != statusOk ||
      resolveExistingPath(paths.input, inputHost) != statusOk ||
      !std::filesystem::is_regular_file(filesystemPath(inputHost), ignored)) {
    std::fprintf(err, "File read error: %s\n", paths.input.c_str());
    return exitFailure;
  }
  const auto buffer = std::make_unique_for_overwrite<char[]>(inputBufferSize);
  iqvstr input(inputHost.c_str(), {buffer.get(), inputBufferSize});
  const auto database = std::make_unique<Database>();
  if (input.fail() || database->readDatabase(input) != statusOk) {
    std::fprintf(err, "File read error: %s\n", paths.input.c_str());
    return exitFailure;
  }

  // An input named like its listing (a ".TXT" extension, a link) would be
  // replaced by it: refused before anything is written.
  std::string outputHost;
  if (resolveCreatePath(paths.output, outputHost) != statusOk ||
      paths.output == paths.input ||
      isSameFile(inputHost.c_str(), outputHost.c_str()) ||
      writeListing(*database, outputHost) != statusOk) {
    std::fprintf(err, "File write error: %s\n", paths.output.c_str());
    return exitFailure;
  }
  std::fprintf(err, "Conversion completed: %s\n", paths.output.c_str());
  return 0;
}

}  // namespace qv
