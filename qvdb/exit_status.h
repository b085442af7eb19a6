#pragma once

namespace qv::qvdb {

// The exit status of every qvdb command.
inline constexpr int exitSuccess = 0;
inline constexpr int exitDataOrFailure = 1;  // bad data, or a read or write failed
inline constexpr int exitUsage = 2;          // a wrong command line

}  // namespace qv::qvdb
