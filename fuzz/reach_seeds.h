#pragma once

#include <filesystem>

namespace qv::fuzz {

// Seeds for what mutation does not reach from the plain databases: every
// CSV column and value form, the importers' warnings, the JSON member and
// depth bounds, the full tables and past them, a file that uses up the
// resynchronisation budget, and files with gaps for salvage. Each seed is
// tried on the code it is for; one that does not do what it is there for
// stops the build.
void writeReachSeeds(const std::filesystem::path& root);

}  // namespace qv::fuzz
