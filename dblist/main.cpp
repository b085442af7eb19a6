#include <cstdio>

#include "dblist/dblist_run.h"
#include "host/exit_code.h"
#include "host/file_size_signal.h"
#include "host/standard_streams.h"

// With a standard descriptor closed, the files the run opens could take its
// number and receive messages; without the null device to fill the gap the
// program stops before writing anything.
int main(int argc, char** argv) {
  if (qv::openStandardStreams() != qv::statusOk) return qv::exitCode(-1);
  qv::useUtf8Console();
  qv::failWritesPastTheFileSizeLimit();
  return qv::exitCode(qv::runDblist(argc, argv, stderr));
}
