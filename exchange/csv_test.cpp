#include "exchange/csv.h"

#include <gtest/gtest.h>

namespace qv::exchange {
namespace {

// Each record as its fields joined by '|', each field followed by its
// line:column.
std::string shape(const std::vector<CsvRecord>& records) {
  std::string out;
  for (const CsvRecord& record : records) {
    for (const CsvField& field : record.fields)
      out += field.text + "@" + std::to_string(field.position.line) + ":" +
             std::to_string(field.position.column) + "|";
    out += "\n";
  }
  return out;
}

TEST(CsvReader, TakesWhatSpreadsheetsWrite) {
  struct Case {
    const char* name;
    std::string text;
    const char* records;
  } cases[] = {
      {"LF", "a,b\n1,2\n", "a@1:1|b@1:3|\n1@2:1|2@2:3|\n"},
      {"CR LF, no final line end", "a,b\r\n1,2", "a@1:1|b@1:3|\n1@2:1|2@2:3|\n"},
      {"byte-order mark", "\xEF\xBB\xBFnumber\r\n7\r\n", "number@1:1|\n7@2:1|\n"},
      {"quoted separator, quote, line break",
       "a,b\r\n\"x,y\",\"say \"\"hi\"\"\r\nnext\"\r\nz,\r\n",
       "a@1:1|b@1:3|\nx,y@2:1|say \"hi\"\r\nnext@2:7|\nz@4:1|@4:3|\n"},
      {"semicolons when the header uses them", "a;b;\"c,d\"\n1,5;2;3\n",
       "a@1:1|b@1:3|c,d@1:5|\n1,5@2:1|2@2:5|3@2:7|\n"},
      {"empty lines passed over", "a\n\n\r\nb\n", "a@1:1|\nb@4:1|\n"},
      {"columns count characters", "\xC3\xA9t\xC3\xA9,x\n", "\xC3\xA9t\xC3\xA9@1:1|x@1:5|\n"},
      {"empty quoted field", "\"\",b\n", "@1:1|b@1:4|\n"},
      {"a spreadsheet text guard typed unquoted", "=\"007\",\"=\"\"01\"\"\"\n",
       "=\"007\"@1:1|=\"01\"@1:8|\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Diagnostics diagnostics;
    EXPECT_EQ(shape(readCsv(c.text, diagnostics)), c.records);
    EXPECT_TRUE(diagnostics.items().empty());
  }
}

TEST(CsvReader, QuotesOutOfPlaceSpoilTheirRecordOnly) {
  const std::string text =
      "a,b\n"
      "1,x\"y\n"
      "2,\"ab\"c\n"
      "3,ok\n"
      "4,\"never closed\n";
  Diagnostics diagnostics;
  EXPECT_EQ(shape(readCsv(text, diagnostics)), "a@1:1|b@1:3|\n3@4:1|ok@4:3|\n");
  ASSERT_EQ(diagnostics.items().size(), 3u);
  const struct {
    int line, column;
    const char* message;
  } expected[] = {
      {2, 4, "a quote inside an unquoted field; quote the whole field and double the quotes inside it"},
      {3, 7, "a character after the closing quote of a field; double a quote that belongs to the text"},
      {5, 3, "a quoted field that is not closed before the end of the file"},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(diagnostics.items()[i].position.line, expected[i].line);
    EXPECT_EQ(diagnostics.items()[i].position.column, expected[i].column);
    EXPECT_EQ(diagnostics.items()[i].message, expected[i].message);
  }
}

TEST(CsvWriter, QuotesOnlyWhatNeedsIt) {
  std::string out;
  appendCsvRecord(out, {"plain", "a,b", "say \"hi\"", "two\nlines", "x;y", ""});
  EXPECT_EQ(out, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"x;y\",\r\n");
  Diagnostics diagnostics;
  const auto records = readCsv(out, diagnostics);
  ASSERT_EQ(records.size(), 1u);
  std::vector<std::string> back;
  for (const CsvField& field : records[0].fields) back.push_back(field.text);
  EXPECT_EQ(back, (std::vector<std::string>{"plain", "a,b", "say \"hi\"", "two\nlines", "x;y", ""}));
}

}  // namespace
}  // namespace qv::exchange
