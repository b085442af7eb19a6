#include "upconv/upconv_run.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/database_name.h"
#include "db/record_stream.h"
#include "db/status.h"
#include "host/dos_path.h"
#include "host/safe_output.h"
#include "upconv/legacy_converter.h"
#include "upconv/legacy_image.h"

namespace qv {

namespace {

// The path as typed when it exists, else its DOS-style resolution. Fails
// when the file does not open or holds fewer bytes than an image, and for
// anything but a regular file: opening a named pipe would wait for a writer,
// and reading a device need never end.
Status loadImage(const char* typedPath, LegacyImage& image) {
  std::string hostPath;
  if (resolveTypedPath(typedPath, hostPath) != statusOk) return statusFailed;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(hostPath, ignored)) return statusFailed;
  std::FILE* file = std::fopen(hostPath.c_str(), "rb");
  if (file == nullptr) return statusFailed;
  const std::size_t read = std::fread(image.data(), 1, image.size(), file);
  std::fclose(file);  // opened for reading only: nothing to lose here
  return read == image.size() ? statusOk : statusFailed;
}

// Writes the database to a temporary file beside the target and moves it
// onto the target only once every write and the close have succeeded; the
// close matters, since buffered bytes only fail when they are flushed. On
// failure the temporary file is removed and an earlier target stays as it
// was.
Status writeDatabaseFile(const Database& database, const char* fileName) {
  std::string hostPath;
  if (resolveCreatePath(fileName, hostPath) != statusOk) return statusFailed;
  ReplacementFile replacement;
  if (replacement.create(hostPath) != statusOk) return statusFailed;
  Status status = statusFailed;
  {
    oqvstr stream(replacement.temporaryPath().c_str());
    status = database.writeDatabase(stream);
    stream.close();
    if (stream.fail()) status = statusFailed;
  }
  if (status != statusOk) return statusFailed;  // replacement discards it
  return replacement.commit();
}

}  // namespace

int runUpconv(int argc, char** argv, std::FILE* err) {
  std::fprintf(err, "QV-410/420 Database Converter.\n");
  std::fprintf(err, "Version 1.20 - QV-410 images to QV-420 database files.\n");
  if (argc < 3) {
    std::fprintf(err, "Usage: upconv file410.ext name420\n");
    return -1;
  }

  const auto database = std::make_unique<Database>();
  const auto image = std::make_unique<LegacyImage>();
  if (loadImage(argv[1], *image) != statusOk) {
    std::fprintf(err, "Input file error: %s\n", argv[1]);
    return -1;
  }

  const std::string name = databaseNameOf(argv[2]);
  if (name.empty()) {
    std::fprintf(err, "Output name error: %s\n", argv[2]);
    return -1;
  }

  LegacyConverter converter(name.c_str(), *database, *image);
  converter.convert();

  const std::string fileName = name + ".QV2";
  std::fprintf(err, "Writing to: %s\n", fileName.c_str());
  if (writeDatabaseFile(*database, fileName.c_str()) != statusOk) {
    std::fprintf(err, "File write error: %s\n", fileName.c_str());
    return -1;
  }
  return 0;
}

}  // namespace qv
