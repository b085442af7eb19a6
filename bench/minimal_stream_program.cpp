// Opens a binary output file stream on the null device and returns: the
// cost of the standard stream and locale set-up that every file stream of
// the tools pays before its first byte.
#include <fstream>

int main() {
  std::ofstream stream("/dev/null", std::ios::out | std::ios::binary);
  return stream ? 0 : 1;
}
