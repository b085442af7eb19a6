// Writes the bundled sample QV-410 image: make_sample_image PATH.
// The committed samples/SAMPLE.410 is this program's output; a test checks
// that the two still agree.
#include <cstdio>

#include "legacyimage/sample_image.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: make_sample_image PATH\n");
    return 1;
  }
  const qv::LegacyImage image = qv::sampleLegacyImage();
  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written =
      std::fwrite(image.data(), 1, image.size(), file) == image.size();
  if (std::fclose(file) != 0 || !written) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
