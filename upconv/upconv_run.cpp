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
#include "host/filesystem_path.h"
#include "host/replacement_buffer.h"
#include "host/replacement_file.h"
#include "host/same_file.h"
#include "legacyimage/legacy_image.h"
#include "upconv/legacy_converter.h"

namespace qv {

namespace {

// The path as typed when it exists, else its DOS-style resolution, into
// hostPath. Fails when the file does not open or holds fewer bytes than an
// image, and for anything but a regular file: opening a named pipe would
// wait for a writer, and reading a device need never end.
Status loadImage(const char* typedPath, LegacyImage& image,
                 std::string& hostPath) {
  if (resolveTypedPath(typedPath, hostPath) != statusOk) return statusFailed;
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(filesystemPath(hostPath), ignored)) return statusFailed;
  std::FILE* file = std::fopen(hostPath.c_str(), "rb");
  if (file == nullptr) return statusFailed;
  // Unbuffered, the image goes straight into its buffer with one call.
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::size_t read = std::fread(image.data(), 1, image.size(), file);
  std::fclose(file);  // opened for reading only: nothing to lose here
  return read == image.size() ? statusOk : statusFailed;
}

// Writes the database through a replacement of the target, which takes the
// place of the target only once every byte is written and flushed; on
// failure an earlier target stays as it was. The image itself is never
// replaced, under whatever name or link it is reached: converting a
// database file would destroy it.
Status writeDatabaseFile(const Database& database, const std::string& imagePath,
                         const char* fileName) {
  std::string hostPath;
  if (resolveCreatePath(fileName, hostPath) != statusOk ||
      isSameFile(imagePath.c_str(), hostPath.c_str()))
    return statusFailed;
  ReplacementFile replacement;
  if (replacement.create(hostPath) != statusOk) return statusFailed;
  ReplacementBuffer buffer(replacement);
  oqvstr stream(buffer);
  const Status written = database.writeDatabase(stream);
  stream.flush();
  if (written != statusOk || !stream.good()) return statusFailed;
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
  std::string imagePath;
  if (loadImage(argv[1], *image, imagePath) != statusOk) {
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
  if (writeDatabaseFile(*database, imagePath, fileName.c_str()) != statusOk) {
    std::fprintf(err, "File write error: %s\n", fileName.c_str());
    return -1;
  }
  return 0;
}

}  // namespace qv
