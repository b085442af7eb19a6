#include <cstdio>

#include "host/exit_code.h"
#include "host/file_size_signal.h"
#include "host/standard_streams.h"
#include "upconv/upconv_run.h"

int main(int argc, char** argv) {
  // With descriptor 2 closed the output file could get it and collect the
  // messages; when not even the null device opens, nothing is safe to write.
  if (qv::openStandardStreams() != qv::statusOk) return qv::exitCode(-1);
  qv::useUtf8Console();
  qv::failWritesPastTheFileSizeLimit();
  return qv::exitCode(qv::runUpconv(argc, argv, stderr));
}
