#include "db/profile_names.h"

#include <span>

namespace qv {

namespace {

std::optional<std::string_view> nameOf(std::span<const std::string_view> names,
                                       std::uint8_t value) {
  if (value >= names.size()) return std::nullopt;
  return names[value];
}

std::optional<std::uint8_t> valueOf(std::span<const std::string_view> names,
                                    std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

std::string listOf(std::span<const std::string_view> names) {
  std::string list;
  for (const std::string_view name : names) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

}  // namespace

std::optional<std::string_view> callTypeName(std::uint8_t type) {
  return nameOf(callTypeNames, type);
}

std::optional<std::string_view> secureSpeechName(std::uint8_t mode) {
  return nameOf(secureSpeechNames, mode);
}

std::optional<std::uint8_t> callTypeOf(std::string_view name) {
  return valueOf(callTypeNames, name);
}

std::optional<std::uint8_t> secureSpeechOf(std::string_view name) {
  return valueOf(secureSpeechNames, name);
}

std::string callTypeNameList() { return listOf(callTypeNames); }

std::string secureSpeechNameList() { return listOf(secureSpeechNames); }

}  // namespace qv
