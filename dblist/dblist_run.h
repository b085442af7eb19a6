#pragma once

#include <cstdio>

namespace qv {

// One run of the report program: derives the database and listing paths from
// the first argument, reads the database file and writes its listing beside
// it. The banner and exactly one message go to err, nothing to the standard
// output. Returns 0 when the listing is complete under its name, else -1.
int runDblist(int argc, char** argv, std::FILE* err);

}  // namespace qv
