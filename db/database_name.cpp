#include "db/database_name.h"

namespace qv {

namespace {

constexpr std::size_t maxNameLength = 8;  // the width of systemName

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

std::string databaseNameOf(std::string_view text) {
  std::string name;
  for (std::size_t i = 0; name.size() < maxNameLength && i < text.size() &&
                          isAsciiLetter(text[i]);
       ++i)
    name += (text[i] >= 'a') ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
  return name;
}

}  // namespace qv
