#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The names of a profile's call type (0..2) and secure-speech mode (0..4),
// as the listing shows them and the exports write them. Stored values
// beyond the last name are kept in the file but have no name.
inline constexpr std::array<std::string_view, 3> callTypeNames = {
    "Half-Duplex", "Full-Duplex", "Group"};
inline constexpr std::array<std::string_view, 5> secureSpeechNames = {
    "Off", "Mode 1", "Mode 2", "Mode 3", "Mode 4"};

inline constexpr unsigned maxCallType = callTypeNames.size() - 1;
inline constexpr unsigned maxSecureSpeechMode = secureSpeechNames.size() - 1;

// The name of a stored value; nothing for a value without one.
std::optional<std::string_view> callTypeName(std::uint8_t type);
std::optional<std::string_view> secureSpeechName(std::uint8_t mode);

// The stored value of a name, matched exactly; nothing for an unknown name.
std::optional<std::uint8_t> callTypeOf(std::string_view name);
std::optional<std::uint8_t> secureSpeechOf(std::string_view name);

// "Half-Duplex, Full-Duplex, Group": the known names, for a message.
std::string callTypeNameList();
std::string secureSpeechNameList();

}  // namespace qv
