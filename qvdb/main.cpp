#include <cstdio>

#include "host/file_size_signal.h"
#include "host/standard_streams.h"
#include "qvdb/exit_status.h"
#include "qvdb/qvdb_run.h"

// With a standard descriptor closed, a file the run opens could take its
// number and receive messages; the program stops before writing anything.
// Data for a closed standard output is reported as not written. The data
// on the standard output is the bytes that -o writes, on Windows too.
int main(int argc, char** argv) {
  if (qv::openStandardStreams(qv::ClosedOutput::refused) != qv::statusOk)
    return qv::qvdb::exitDataOrFailure;
  qv::useBinaryDataStreams();
  qv::useUtf8Console();
  qv::failWritesPastTheFileSizeLimit();
  return qv::qvdb::runQvdb(argc, argv, stdout, stderr);
}
