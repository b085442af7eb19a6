// Test tool: with_file_size_limit BYTES PROGRAM [ARGUMENTS...]
// Runs PROGRAM with the size of the files it writes limited to BYTES and
// SIGXFSZ ignored, so that a write past the limit fails with EFBIG the way
// a write to a full disk fails, and the program sees the error.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage: with_file_size_limit BYTES PROGRAM ...\n");
    return 127;
  }
  const rlim_t bytes = std::strtoull(argv[1], nullptr, 10);
  const rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
      signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
    std::perror("with_file_size_limit");
    return 127;
  }
  execv(argv[2], argv + 2);
  std::perror(argv[2]);
  return 127;
}
