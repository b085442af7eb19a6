// The WebAssembly side of the timing comparison: the same calls as the
// native library_timing, on the module's in-memory file system.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <filesystem>

#include "web/timing/library_timing.h"

extern "C" {

// Returns a JSON object like the native program's, or null when a library
// call failed.
EMSCRIPTEN_KEEPALIVE const char* qvweb_time_library(int rounds) {
  static char json[128];
  std::error_code ignored;
  std::filesystem::create_directories("/timing", ignored);
  qv::web::LibraryTimes times;
  if (!qv::web::timeLibraryWork("/timing", rounds, times)) return nullptr;
  std::snprintf(json, sizeof json, "{\"readAndListMs\": %.4f, \"convertMs\": %.4f}",
                times.readAndListMs, times.convertMs);
  return json;
}

}  // extern "C"
