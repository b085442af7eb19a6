#pragma once

#include <string>
#include <string_view>

namespace qv {

// The database name that upconv stores in systemName and names its file
// after: the leading ASCII letters of text, at most 8, upper-cased; empty
// when text does not begin with a letter. Bytes above 127 end the name
// whatever the locale says about them.
std::string databaseNameOf(std::string_view text);

}  // namespace qv
