#include "qvdb/program_io.h"

#include "exchange/diagnostics.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/dos_path.h"
#include "host/filesystem_path.h"
#include "host/replacement_file.h"
#include "host/same_file.h"
#include "host/terminal.h"
#include "qvdb/exit_status.h"

namespace qv::qvdb {

namespace {

// The standard streams carry bytes unchanged (useBinaryDataStreams).
Status readStandardInput(InputFile& input, std::string& why) {
  // Up to one byte past the limit, which refuses it.
  char buffer[1 << 16];
  while (input.bytes.size() <= maxInputSize) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, stdin);
    input.bytes.insert(input.bytes.end(), buffer, buffer + n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(stdin)) {
    why = "cannot read the standard input";
    return statusFailed;
  }
  if (input.bytes.size() > maxInputSize) {
    why = "larger than any database file (more than " + std::to_string(maxInputSize) + " bytes)";
    return statusFailed;
  }
  return statusOk;
}

}  // namespace

Status readInput(std::string_view typedPath, InputFile& input, std::string& why) {
  input.typedPath = std::string(typedPath);
  if (typedPath == standardStream) return readStandardInput(input, why);
  if (resolveTypedPath(typedPath, input.hostPath) != statusOk) {
    why = "no such file";
    return statusFailed;
  }
  // Only a regular file is read: opening a named pipe would wait for a
  // writer, and reading a device need never end.
  std::error_code error;
  const std::filesystem::path file = filesystemPath(input.hostPath);
  if (!std::filesystem::is_regular_file(file, error)) {
    why = "not a regular file";
    return statusFailed;
  }
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error || size > maxInputSize) {
    why = error ? "cannot read the file"
                : "larger than any database file (" + std::to_string(size) + " bytes)";
    return statusFailed;
  }
  // One block read of the size found, then a check that nothing follows: a
  // byte at a time through a stream iterator costs more than an export.
  std::ifstream in(input.hostPath, std::ios::binary);
  input.bytes.resize(static_cast<std::size_t>(size));
  in.read(reinterpret_cast<char*>(input.bytes.data()), static_cast<std::streamsize>(size));
  input.bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in.good() && in.peek() != std::char_traits<char>::eof()) {
    // The file grew since its size was taken: the rest as it comes, up to
    // one byte past the limit, which refuses it below.
    std::istreambuf_iterator<char> byte(in);
    for (; byte != std::istreambuf_iterator<char>() && input.bytes.size() <= maxInputSize; ++byte)
      input.bytes.push_back(static_cast<std::uint8_t>(*byte));
  }
  if (input.bytes.size() > maxInputSize) {
    why = "larger than any database file (more than " + std::to_string(maxInputSize) + " bytes)";
    return statusFailed;
  }
  if (in.bad() || !in.is_open()) {
    why = "cannot read the file";
    return statusFailed;
  }
  return statusOk;
}

namespace {

// Every byte goes through the descriptor that created the temporary file;
// its name is never opened again. On failure why says what went wrong.
Status replaceFile(const std::string& path, std::string_view data, std::string& why) {
  ReplacementFile replacement;
  if (replacement.create(path) == statusOk &&
      replacement.write(data.data(), data.size()) == statusOk &&
      replacement.commit() == statusOk)
    return statusOk;
  switch (replacement.failure()) {
    case ReplacementFile::Failure::temporary:
      // The shell's > writes over such a file in place; a replacement
      // needs to create its new file beside it, which this directory
      // does not allow.
      why = "cannot create a temporary file in " + replacement.directoryPath();
      break;
    case ReplacementFile::Failure::outputSwapped:
      why = "replaced during the rename by a file this run did not write";
      break;
    default:
      why = "cannot write the file";
  }
  return statusFailed;
}

}  // namespace

Status writeOutput(const std::string& outputPath, std::string_view data, OutputData kind,
                   const InputFile& input, std::FILE* out, std::string& why) {
  if (outputPath.empty()) {
    why = "the file name is empty";  // the command line refuses it before this
    return statusFailed;
  }
  if (outputPath == standardStream) {
    if (kind == OutputData::databaseFile && isTerminal(out)) {
      why = "a database file is not for a terminal; redirect the standard output"
            " (> FILE or | program) or give -o FILE";
      return statusFailed;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), out) == data.size();
    if (!written || std::fflush(out) != 0 || std::ferror(out) != 0) {
      why = "cannot write to the standard output";
      return statusFailed;
    }
    return statusOk;
  }
  if (isSameFile(input.hostPath.c_str(), outputPath.c_str())) {
    why = "is the input file; refusing to write over it";
    return statusFailed;
  }
  return replaceFile(outputPath, data, why);
}

void reportMessage(std::FILE* err, std::string_view file, std::string_view text) {
  const std::string name = exchange::printableName(file);
  std::fprintf(err, "qvdb: %s: %.*s\n", name.c_str(), static_cast<int>(text.size()),
               text.data());
}

int reportFailure(std::FILE* err, std::string_view file, std::string_view why) {
  reportMessage(err, file, why);
  return exitDataOrFailure;
}

}  // namespace qv::qvdb
