#include "exchange/diagnostics.h"

#include <gtest/gtest.h>

namespace qv::exchange {
namespace {

TEST(QuotedInput, ShowsEveryByteAPrintableWayAndCutsLongTexts) {
  using namespace std::string_literals;
  const std::string forty(40, 'a');
  const struct Case {
    const char* name;
    std::string text;
    std::string quoted;     // quotedInput
    std::string end;        // quotedInputEnd with '\''
    std::string excerpt;    // inputExcerpt
  } cases[] = {
      {"plain ASCII", "Site 7", "\"Site 7\"", "'Site 7'", "Site 7"},
      {"terminal controls", "\x1B]0;t\x07\x1B[31m\n\r\t\x7F"s,
       "\"\\x1B]0;t\\x07\\x1B[31m\\x0A\\x0D\\x09\\x7F\"", "'\\x1B]0;t\\x07\\x1B[31m\\x0A\\x0D\\x09\\x7F'",
       "\\x1B]0;t\\x07\\x1B[31m\\x0A\\x0D\\x09\\x7F"},
      {"a NUL", "a\0b"s, "\"a\\x00b\"", "'a\\x00b'", "a\\x00b"},
      {"UTF-8, its C1 byte and invalid bytes", "\xC5\x81\xC5\x9B[31m\xFF\xC3",
       "\"\\xC5\\x81\\xC5\\x9B[31m\\xFF\\xC3\"", "'\\xC5\\x81\\xC5\\x9B[31m\\xFF\\xC3'",
       "\\xC5\\x81\\xC5\\x9B[31m\\xFF\\xC3"},
      {"its own quote and the backslash", "a\"b'c\\", "\"a\\x22b'c\\x5C\"", "'a\"b\\x27c\\x5C'",
       "a\"b'c\\"},
      {"exactly the bound", forty, "\"" + forty + "\"", "'" + forty + "'", forty},
      {"past the bound", "<" + forty + ">", "\"<" + forty.substr(1) + "...\"",
       "'..." + forty.substr(1) + ">'", "<" + forty.substr(1) + "..."},
      {"escapes past the bound are not shown", forty + "\x1B", "\"" + forty + "...\"",
       "'..." + forty.substr(1) + "\\x1B'", forty + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quotedInput(c.text), c.quoted);
    EXPECT_EQ(quotedInputEnd(c.text, '\''), c.end);
    EXPECT_EQ(inputExcerpt(c.text), c.excerpt);
  }
}

// Whatever a message was made of, what Diagnostics keeps is printable.
TEST(Diagnostics, KeepsEveryMessageInPrintableForm) {
  Diagnostics diagnostics;
  diagnostics.error({}, "bad \x1B[2J\xC5\x9B value");
  diagnostics.warning({}, "odd \x07 value");
  ASSERT_EQ(diagnostics.items().size(), 2u);
  EXPECT_EQ(diagnostics.items()[0].message, "bad \\x1B[2J\\xC5\\x9B value");
  EXPECT_EQ(diagnostics.items()[1].message, "odd \\x07 value");
}

TEST(PrintableName, KeepsUtf8TextAndShowsControlsAndInvalidBytes) {
  using namespace std::string_literals;
  const struct Case {
    const char* name;
    std::string file;
    std::string shown;
  } cases[] = {
      {"plain ASCII", "SITE.QV2", "SITE.QV2"},
      {"letters beyond ASCII", "\xC5\x81\xC3\xB3" "d\xC5\xBA S\xC3\xBC" "d/SITE.QV2",
       "\xC5\x81\xC3\xB3" "d\xC5\xBA S\xC3\xBC" "d/SITE.QV2"},
      {"C0 controls and DEL", "a\x1B]0;t\x07\n\x7F.QV2", "a\\x1B]0;t\\x07\\x0A\\x7F.QV2"},
      {"C1 controls in UTF-8", "a\xC2\x9B" "31m", "a\\xC2\\x9B31m"},
      {"a NUL", "a\0b"s, "a\\x00b"},
      {"invalid bytes", "\xFF\xC3", "\\xFF\\xC3"},
      {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"a lone surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"a sequence cut short", "\xE2\x82", "\\xE2\\x82"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"four bytes, valid", "\xF0\x9F\x93\xBB", "\xF0\x9F\x93\xBB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printableName(c.file), c.shown);
  }
  Diagnostics diagnostics;
  diagnostics.setSource("\x1B[2J.csv");
  diagnostics.error({}, "bad");
  ASSERT_EQ(diagnostics.items().size(), 1u);
  EXPECT_EQ(diagnostics.items()[0].source, "\\x1B[2J.csv");
}

}  // namespace
}  // namespace qv::exchange
