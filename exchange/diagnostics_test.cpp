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

}  // namespace
}  // namespace qv::exchange
