#pragma once

#include <cstdint>
#include <vector>

namespace qv::fuzz {

// What `qvdb check` must hold on any file: no crash; the file reads with the
// library exactly when the walk finds no problem, and then the first problem
// is the reason given to other commands; every record lies inside the file;
// both reports are complete and the JSON one parses.
void checkQvdbCheckOn(const std::vector<std::uint8_t>& file);

}  // namespace qv::fuzz
