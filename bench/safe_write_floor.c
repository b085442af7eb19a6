/* safe_write_floor INPUT TARGET BYTES
 *
 * The least that a program replacing TARGET from INPUT must do, and the
 * floor bench/run.sh holds upconv and dblist against: read INPUT with one
 * call, create a temporary file beside TARGET exclusively, write BYTES
 * bytes into it with one call, flush them to the disk, rename the
 * temporary onto TARGET and flush the directory. It checks nothing else
 * and prints nothing; built static, as the programs are. Exit status 1 when
 * a call fails.
 */
/* open with O_CLOEXEC and O_DIRECTORY, fsync: POSIX.1-2008. */
#define _POSIX_C_SOURCE 200809L

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Larger than any input the programs take; untouched pages cost nothing. */
static char input[65536];

int main(int argc, char **argv) {
  if (argc != 4) {
    fputs("usage: safe_write_floor INPUT TARGET BYTES\n", stderr);
    return 2;
  }
  const char *target = argv[2];
  const size_t bytes = strtoul(argv[3], NULL, 10);

  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in == -1 || read(in, input, sizeof input) < 0) return 1;
  close(in);

  /* The output is made in memory, as the programs make theirs: the pages
   * are touched, at the least cost a byte there is. */
  char *output = malloc(bytes > 0 ? bytes : 1);
  if (output == NULL) return 1;
  memset(output, ' ', bytes);

  char temporary[4096];
  snprintf(temporary, sizeof temporary, "%s.%06ld", target,
           (long)getpid() % 1000000);
  const int out =
      open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (out == -1) return 1;
  const int written = write(out, output, bytes) == (ssize_t)bytes;
  const int synced = fsync(out) == 0;
  if (close(out) != 0 || !written || !synced ||
      rename(temporary, target) != 0) {
    unlink(temporary);
    return 1;
  }

  /* The directory that holds the target: "." unless the target names one. */
  char directory[4096];
  const char *slash = strrchr(target, '/');
  if (slash == NULL) {
    strcpy(directory, ".");
  } else {
    const size_t length = slash == target ? 1 : (size_t)(slash - target);
    snprintf(directory, sizeof directory, "%.*s", (int)length, target);
  }
  const int folder = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder == -1) return 1;
  const int folderSynced = fsync(folder) == 0;
  close(folder);
  free(output);
  return folderSynced ? 0 : 1;
}
