#pragma once

namespace qv {

// The process exit code of a run that returned 0 or -1. A failure ends
// with 255 on every host, as a DOS shell saw it: POSIX keeps only the low
// eight bits of -1 anyway, while Windows keeps all 32 bits (0xFFFFFFFF),
// which a batch file's IF ERRORLEVEL 1 takes for success.
constexpr int exitCode(int runResult) { return runResult == 0 ? 0 : 255; }

}  // namespace qv
