#include "fuzz/message_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace qv::fuzz {
namespace {

struct Case {
  const char* what;
  std::string text;
  const char* fault;  // nullptr: the text is fit for a terminal
};

TEST(MessageFault, TellsTextsFitForATerminalFromTheRest) {
  const std::string atBound(maxMessageLine, 'x');
  const Case cases[] = {
      {"plain lines", "S.csv:2:3: \"id\" must be a whole number\nqvdb: 1 more\n", nullptr},
      {"no final line feed", "the file reads", nullptr},
      {"letters beyond ASCII", "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9F\x93\xBB\n", nullptr},
      {"a line at the bound", atBound + "\n" + atBound, nullptr},
      {"a line past the bound", atBound + "x\n", "a message line stays within its bound"},
      {"a last line past the bound", "ok\n" + atBound + "x", "a message line stays within its bound"},
      {"ESC", "not \x1b[31mred\n", "no control byte in a message"},
      {"BEL", "title\x07\n", "no control byte in a message"},
      {"carriage return", "forged\rS.csv:1:1: ok\n", "no control byte in a message"},
      {"tab", "a\tb\n", "no control byte in a message"},
      {"DEL", "a\x7F\n", "no control byte in a message"},
      {"zero byte", std::string("a\0b\n", 4), "no control byte in a message"},
      {"C1 control (CSI)", "a\xC2\x9B" "31m\n", "no control character in a message"},
      {"lone continuation byte", "a\x80\n", "a message is valid UTF-8"},
      {"raw high byte", "not \xFF\n", "a message is valid UTF-8"},
      {"overlong slash", "\xC0\xAF\n", "a message is valid UTF-8"},
      {"overlong three-byte form", "\xE0\x80\xAF\n", "a message is valid UTF-8"},
      {"surrogate", "\xED\xA0\x80\n", "a message is valid UTF-8"},
      {"past U+10FFFF", "\xF4\x90\x80\x80\n", "a message is valid UTF-8"},
      {"cut sequence at the end", "caf\xC3", "a message is valid UTF-8"},
  };
  for (const Case& c : cases) {
    const char* fault = messageFault(c.text);
    EXPECT_STREQ(fault, c.fault) << c.what;
  }
}

}  // namespace
}  // namespace qv::fuzz
