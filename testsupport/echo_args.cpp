// Test helper: writes each argument after the program name to the standard
// output stream, each followed by a zero byte, the name of the current
// directory to the standard error stream, and exits with the status given
// as the first argument.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::fputs(argv[i], stdout);
    std::fputc('\0', stdout);
  }
  std::fputs(std::filesystem::current_path().string().c_str(), stderr);
  return argc > 1 ? std::atoi(argv[1]) : 0;
}
