#pragma once

#include <cstdint>
#include <vector>

namespace qv::fuzz {

// What `qvdb check` must hold on any file: no crash; the file reads with the
// library exactly when the walk finds no problem, and then the first problem
// is the reason given to other commands; every record, error and finding
// lies inside the file; the text report is complete and fit for a terminal
// (see checkMessageText), and the JSON one is well-formed with the reader's
// verdict.
void checkQvdbCheckOn(const std::vector<std::uint8_t>& file);

// What `qvdb salvage` must hold on any file: no crash; every subscriber it
// keeps is the one that the layout of the file's own header puts at its
// position (decoded independently, see layoutTables), and it reports
// everything recovered only when it kept every position counted; a database it builds reads
// back with the library's reader (as dblist reads it) with the subscribers
// kept, and checks clean apart from what the kept data itself holds.
void checkQvdbSalvageOn(const std::vector<std::uint8_t>& file);

}  // namespace qv::fuzz
