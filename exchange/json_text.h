#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "exchange/diagnostics.h"

namespace qv::exchange {

// Key order as written: a document's keys come out in the order the
// exporter puts them, and a reader sees them in the order of the file.
using Json = nlohmann::ordered_json;

// The document as text for people and for line-based tools such as diff:
// an object's members one a line, indented by two blanks a level, except
// that each element of an array of objects takes one line of its own, and
// an array of other values one line in all. Ends in a line feed. Values are
// serialised by the library; only the line breaks are placed here.
std::string layoutJson(const Json& document);

// The same layout written piece by piece into out, for a writer that makes
// a large document one element at a time instead of holding all of it.
class JsonLayout {
 public:
  explicit JsonLayout(std::string& out);
  // value at the given indent, in the layout of layoutJson.
  void laidOut(const Json& value, std::size_t indent);
  // value on one line, as an element of an array of objects is.
  void compact(const Json& value);
  // A member's name and the ": " after it.
  void name(const std::string& key);

 private:
  std::string& out_;
  nlohmann::detail::serializer<Json> serializer_;
};

// How deeply arrays and objects may nest in a document that is read: far
// more than a database document uses (four levels), few enough that a
// hostile one costs no more than its size.
inline constexpr std::size_t maxJsonDepth = 64;

// How many members one object of a document that is read may have: far more
// than a database document's largest object holds (the configuration, 38),
// few enough that finding a repeated name stays cheap in a hostile one.
inline constexpr std::size_t maxJsonMembers = 1024;

// Parses text into document. A syntax error, nesting deeper than
// maxJsonDepth or an object with more than maxJsonMembers, is recorded in diagnostics with its position and gives
// false; nothing is thrown.
bool parseJson(std::string_view text, Json& document, Diagnostics& diagnostics);

// JSON Pointers (RFC 6901) of a value's members and elements.
std::string childPointer(const std::string& parent, std::string_view key);
std::string childPointer(const std::string& parent, std::size_t index);

// Where a value begins in the text: its first character.
struct JsonPlace {
  TextPosition position;
  std::size_t offset = 0;
};

// Where each of the values named by pointers begins in text, found in one
// more pass over the text; the parsed document keeps no positions, and only
// a document with problems needs them. Pointers that name no value are left
// out of the answer.
std::map<std::string, JsonPlace> locateJsonValues(std::string_view text,
                                                  const std::set<std::string>& pointers);

}  // namespace qv::exchange
