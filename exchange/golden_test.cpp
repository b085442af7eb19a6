// The exports of two databases against their golden files, and the JSON
// Schema against the documents the exporter writes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <regex>

#include <gtest/gtest-spi.h>

#include "db/database_bytes.h"
#include "exchange/csv_tables.h"
#include "exchange/json_document.h"
#include "testsupport/database_images.h"
#include "testsupport/hex_file.h"

namespace qv::exchange {
namespace {

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.is_open()) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<Database> sampleDatabase() {
  auto database = std::make_unique<Database>();
  const auto bytes = testing::readHexFile(QV_SOURCE_DIR "/upconv/testdata/sample_database.hex");
  EXPECT_EQ(readDatabaseBytes(bytes, *database), statusOk);
  return database;
}

std::unique_ptr<Database> everyFieldDatabase() {
  auto database = std::make_unique<Database>();
  testing::fillEveryFieldDatabase(database->tables);
  return database;
}

TEST(GoldenExport, JsonAndEveryCsvTableMatchTheirFiles) {
  const std::string dir = QV_SOURCE_DIR "/exchange/testdata/";
  const std::pair<const char*, std::unique_ptr<Database>> databases[] = {
      {"sample", sampleDatabase()}, {"every_field", everyFieldDatabase()}};
  for (const auto& [name, database] : databases) {
    SCOPED_TRACE(name);
    const DatabaseTables& t = database->tables;
    EXPECT_EQ(exportJson(t), readText(dir + name + ".json"));
    EXPECT_EQ(subscribersCsv({t.subscribers.data(), t.subscriberCount}),
              readText(dir + name + "_subscribers.csv"));
    EXPECT_EQ(profilesCsv({t.profiles.data(), t.profileCount}),
              readText(dir + name + "_profiles.csv"));
    EXPECT_EQ(prefixesCsv(t.config), readText(dir + name + "_prefixes.csv"));
  }
}

// The parts of JSON Schema that the schema file uses, enough to hold it
// against the exporter: a member the exporter adds or drops, a type or a
// range that changes, shows here.
class SchemaCheck {
 public:
  explicit SchemaCheck(const Json& schema) : root_(schema) {}

  void check(const Json& value, const Json& schema, const std::string& at) {
    if (schema.contains("$ref")) {
      const std::string ref = schema["$ref"];
      return check(value, root_["$defs"][ref.substr(ref.rfind('/') + 1)], at);
    }
    if (schema.contains("const")) expect(value == schema["const"], at, "const");
    if (schema.contains("enum")) {
      bool found = false;
      for (const Json& option : schema["enum"]) found = found || option == value;
      expect(found, at, "enum");
    }
    if (schema.contains("type")) {
      const Json types = schema["type"].is_array() ? schema["type"] : Json::array({schema["type"]});
      bool matches = false;
      for (const Json& type : types) matches = matches || isOfType(value, type);
      expect(matches, at, "type");
    }
    if (value.is_number()) {
      if (schema.contains("minimum")) expect(value >= schema["minimum"], at, "minimum");
      if (schema.contains("maximum")) expect(value <= schema["maximum"], at, "maximum");
    }
    if (value.is_string()) {
      const std::string text = value;
      if (schema.contains("maxLength")) expect(text.size() <= schema["maxLength"], at, "maxLength");
      if (schema.contains("pattern"))
        expect(std::regex_search(text, std::regex(schema["pattern"].get<std::string>())), at,
               "pattern");
    }
    if (value.is_array()) {
      if (schema.contains("minItems")) expect(value.size() >= schema["minItems"], at, "minItems");
      if (schema.contains("maxItems")) expect(value.size() <= schema["maxItems"], at, "maxItems");
      if (schema.contains("items"))
        for (std::size_t i = 0; i < value.size(); ++i)
          check(value[i], schema["items"], at + "/" + std::to_string(i));
    }
    if (value.is_object()) {
      for (const Json& key : schema.value("required", Json::array()))
        expect(value.contains(key.get<std::string>()), at, "required " + key.get<std::string>());
      for (const auto& member : value.items()) {
        const bool known = schema.contains("properties") && schema["properties"].contains(member.key());
        if (known)
          check(member.value(), schema["properties"][member.key()], at + "/" + member.key());
        else
          expect(schema.value("additionalProperties", true), at, "no member " + member.key());
      }
    }
  }

 private:
  static bool isOfType(const Json& value, const std::string& type) {
    return (type == "object" && value.is_object()) || (type == "array" && value.is_array()) ||
           (type == "string" && value.is_string()) || (type == "integer" && value.is_number_integer()) ||
           (type == "number" && value.is_number()) || (type == "boolean" && value.is_boolean()) ||
           (type == "null" && value.is_null());
  }
  static void expect(bool holds, const std::string& at, const std::string& rule) {
    EXPECT_TRUE(holds) << at << ": " << rule;
  }
  const Json& root_;
};

TEST(JsonSchema, DescribesEveryDocumentTheExporterWrites) {
  Json schema;
  Diagnostics diagnostics;
  ASSERT_TRUE(parseJson(readText(QV_SOURCE_DIR "/exchange/qvdb-database.schema.json"), schema,
                        diagnostics));
  auto full = std::make_unique<Database>();
  testing::fillFullDatabase(full->tables);
  auto empty = std::make_unique<Database>();
  testing::fillNoProfileDatabase(empty->tables);
  const std::unique_ptr<Database> databases[] = {sampleDatabase(), everyFieldDatabase(),
                                                 std::move(full), std::move(empty)};
  SchemaCheck checker(schema);
  for (const auto& database : databases) {
    checker.check(documentOf(database->tables), schema, "");
    // The exporter writes the document one element at a time: the same text
    // as the document laid out whole.
    EXPECT_EQ(exportJson(database->tables), layoutJson(documentOf(database->tables)));
  }

  // And it refuses what the importer refuses: a check that cannot fail
  // would prove nothing.
  Json bad = documentOf(databases[0]->tables);
  bad["subscribers"][0]["number"] = "123456";
  bad["configuration"]["colour"] = 1;
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    checker.check(bad, schema, "");
  }
  EXPECT_EQ(failures.size(), 2);
}

}  // namespace
}  // namespace qv::exchange
