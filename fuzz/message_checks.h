#pragma once

#include <cstddef>
#include <string_view>

namespace qv::fuzz {

// The longest message line a program may print: a fixed text with a quoted
// input of 40 characters at four bytes each (\xNN), room for a second quote
// and the file name and position in front. A line past it quotes more of the
// input than a person can read.
inline constexpr std::size_t maxMessageLine = 400;

// What every text shown on a terminal must hold, whatever the input held:
// valid UTF-8 without control characters (a line feed ends each line and
// nothing else), and no line longer than maxLine bytes. A text that does
// not end in a line feed is checked as if it did.
void checkMessageText(std::string_view text, std::size_t maxLine = maxMessageLine);

// The property text breaks, nullptr when it holds them all.
const char* messageFault(std::string_view text, std::size_t maxLine = maxMessageLine);

}  // namespace qv::fuzz
