// dblist's path derivation on arbitrary arguments. The derived paths fit the
// 79 characters of the DOS path buffer, carry no lower-case letter, rebuild
// to themselves from their parts, and differ only in the extension, which is
// ".TXT" for the listing.

#include <string>

#include "dblist/path_parts.h"
#include "fuzz/database_checks.h"

namespace qv::fuzz {
namespace {

bool sameButExtension(const PathParts& a, const PathParts& b) {
  return a.drive == b.drive && a.directory == b.directory && a.name == b.name;
}

}  // namespace
}  // namespace qv::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace qv;
  using namespace qv::fuzz;
  // An argument ends at its first zero byte, as on a command line.
  const std::string argument =
      std::string(reinterpret_cast<const char*>(data), size).c_str();

  ReportPaths paths;
  const Status status = deriveReportPaths(argument, paths);
  for (char c : paths.input)
    require(c < 'a' || c > 'z', "no lower-case letter in the input path");
  if (status != statusOk) {
    require(paths.output.empty(), "a refused argument has no listing path");
    return 0;
  }
  require(paths.input.size() < pathBufferSize &&
              paths.output.size() < pathBufferSize,
          "the paths fit the path buffer");

  // A "." or ".." directory gains a backslash when rebuilt, which can take
  // it past its limit when split again; the parts are complete all the same.
  PathParts input, output;
  (void)splitPath(paths.input, input);
  (void)splitPath(paths.output, output);
  require(buildPath(input) == paths.input && buildPath(output) == paths.output,
          "derived paths rebuild to themselves");
  require(!input.extension.empty(), "the input path has an extension");
  require(output.extension == ".TXT", "the listing's extension is .TXT");
  require(sameButExtension(input, output),
          "the listing sits beside the database under its name");
  return 0;
}
