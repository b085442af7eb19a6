#include "exchange/json_text.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace qv::exchange {

namespace {

// The library's syntax error in printable form: "... invalid literal; last
// read: 'TEXT'", perhaps followed by "; expected WHAT", where TEXT is what
// the parser had taken of the input (its control characters already as
// <U+001B>) and may be as long as a whole string; only its end is shown.
std::string shownLibraryMessage(const std::string& message) {
  static constexpr std::string_view lastRead = "; last read: '";
  const std::size_t start = message.find(lastRead);
  if (start == std::string::npos) return printableText(message);
  const std::size_t from = start + lastRead.size();
  // The expected token's name is one of the library's own; the quote that
  // closes TEXT comes before it, or last of all.
  static constexpr const char* expectedNames[] = {
      "true literal", "false literal", "null literal", "string literal", "number literal",
      "'['", "'{'", "']'", "'}'", "':'", "','", "end of input", "'[', '{', or a literal",
      "<uninitialized>", "<parse error>", "unknown token"};
  std::size_t end = message.size() - 1;  // the closing quote
  for (const char* name : expectedNames) {
    const std::string suffix = std::string("'; expected ") + name;
    if (message.size() >= from + suffix.size() &&
        message.compare(message.size() - suffix.size(), suffix.size(), suffix) == 0)
      end = message.size() - suffix.size();
  }
  if (end < from || message[end] != '\'') return printableText(message.substr(0, start));
  return printableText(message.substr(0, start)) + "; last read: " +
         quotedInputEnd(std::string_view(message).substr(from, end - from), '\'') +
         printableText(message.substr(end + 1));
}

// Builds the document from the parser's events and keeps the position and
// text of a syntax error instead of throwing it. Names and strings are moved
// from the parser's buffer into the document, and a name is looked for
// among the members of its own object only, where it is about to be added.
class DocumentBuilder {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  explicit DocumentBuilder(Json& document) : document_(document) {}

  bool null() { return value(nullptr); }
  bool boolean(bool value) { return this->value(value); }
  bool number_integer(number_integer_t value) { return this->value(value); }
  bool number_unsigned(number_unsigned_t value) { return this->value(value); }
  bool number_float(number_float_t value, const string_t&) { return this->value(value); }
  bool string(string_t& value) { return this->value(std::move(value)); }
  bool binary(binary_t& value) { return this->value(std::move(value)); }
  // The members of each open object gather in a list of their own, kept
  // for reuse at that depth, and move into the object in one step when it
  // closes: the object's storage is then made once, at its size.
  bool start_object(std::size_t) {
    if (!open()) return false;
    open_.push_back(place(Json::object()));
    if (++depth_ > members_.size()) members_.emplace_back();
    return true;
  }
  bool key(string_t& name) {
    Members& members = members_[depth_ - 1];
    if (members.size() == maxJsonMembers) {
      tooManyMembers_ = true;
      return false;
    }
    for (const auto& member : members)
      if (member.first == name) duplicates_ = true;
    members.emplace_back(std::move(name), nullptr);
    member_ = &members.back().second;
    return true;
  }
  bool end_object() {
    Members& members = members_[--depth_];
    Json::object_t& object = open_.back()->get_ref<Json::object_t&>();
    object.reserve(members.size());
    for (auto& [name, value] : members) object.emplace_back(std::move(name), std::move(value));
    members.clear();
    open_.pop_back();
    --levels_;
    return true;
  }
  bool start_array(std::size_t) {
    if (!open()) return false;
    open_.push_back(place(Json::array()));
    return true;
  }
  bool end_array() {
    open_.pop_back();
    --levels_;
    return true;
  }

  bool parse_error(std::size_t byte, const std::string&,
                   const nlohmann::detail::exception& problem) {
    failed_ = true;
    offset_ = byte == 0 ? 0 : byte - 1;
    // "[json.exception.parse_error.101] parse error at line 1, column 5:
    // syntax error ..." without the library's prefix and position, which
    // the caller gives in its own form.
    std::string text = problem.what();
    const std::size_t colon = text.find(": ");
    message_ = shownLibraryMessage(colon == std::string::npos ? text : text.substr(colon + 2));
    return false;
  }

  bool failed() const { return failed_; }
  // The parse stopped at an array or object deeper than maxJsonDepth.
  bool tooDeep() const { return tooDeep_; }
  // The parse stopped at the member past maxJsonMembers of one object.
  bool tooManyMembers() const { return tooManyMembers_; }
  // A member name occurred twice in one object; the document then holds
  // both members, and the caller refuses it.
  bool duplicates() const { return duplicates_; }
  std::size_t offset() const { return offset_; }
  const std::string& message() const { return message_; }

 private:
  using Members = std::vector<std::pair<std::string, Json>>;

  // Puts a value where the parse is: the document itself, the next element
  // of the open array, or the member whose name came last. Members and
  // elements are only ever added at the innermost open value, so the
  // pointers to the outer ones stay valid.
  Json* place(Json&& value) {
    if (open_.empty()) {
      document_ = std::move(value);
      return &document_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) {
      Json::array_t& elements = parent.get_ref<Json::array_t&>();
      elements.push_back(std::move(value));
      return &elements.back();
    }
    *member_ = std::move(value);
    return member_;
  }
  template <typename T>
  bool value(T&& scalar) {
    place(Json(std::forward<T>(scalar)));
    return true;
  }

  Json& document_;
  std::vector<Json*> open_;
  std::vector<Members> members_;  // of the open objects, by depth
  std::size_t depth_ = 0;         // of objects
  Json* member_ = nullptr;

  // One more open array or object; false, which stops the parse, past the
  // bound.
  bool open() {
    if (++levels_ <= maxJsonDepth) return true;
    tooDeep_ = true;
    return false;
  }
  std::size_t levels_ = 0;  // open arrays and objects
  bool tooDeep_ = false;
  bool tooManyMembers_ = false;
  bool duplicates_ = false;
  bool failed_ = false;
  std::size_t offset_ = 0;
  std::string message_;
};

// A character iterator that tells how far the parser has read: the parser
// takes one character at a time, so after each event the characters read
// are those of the tokens so far (and, after a number, the one behind it).
class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, std::size_t* read) : at_(at), read_(read) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    ++*read_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }
  bool operator!=(const CountingIterator& other) const { return at_ != other.at_; }

 private:
  const char* at_;
  std::size_t* read_;
};

// Follows the parse, knows the pointer of every value as it starts, and
// records the start of those asked for. A value starts at the first
// character after the previous token that is neither blank nor ':' or ','.
class ValueLocator {
 public:
  using number_integer_t = Json::number_integer_t;
  using number_unsigned_t = Json::number_unsigned_t;
  using number_float_t = Json::number_float_t;
  using string_t = Json::string_t;
  using binary_t = Json::binary_t;

  ValueLocator(std::string_view text, const std::set<std::string>& wanted,
               const std::size_t& read,
               std::map<std::string, JsonPlace>& found)
      : text_(text), wanted_(wanted), read_(read), found_(found) {}

  bool null() { return scalar(); }
  bool boolean(bool) { return scalar(); }
  bool number_integer(number_integer_t) { return scalar(); }
  bool number_unsigned(number_unsigned_t) { return scalar(); }
  bool number_float(number_float_t, const string_t&) { return scalar(); }
  bool string(string_t&) { return scalar(); }
  bool binary(binary_t&) { return scalar(); }
  bool start_object(std::size_t) { return open(false); }
  bool start_array(std::size_t) { return open(true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool key(string_t& name) {
    if (!frames_.empty()) {
      Frame& frame = frames_.back();
      frame.key = name;
      if (duplicates_ != nullptr) {
        if (std::find(frame.names.begin(), frame.names.end(), name) != frame.names.end())
          duplicates_->push_back({name, startAfter(last_).position});
        frame.names.push_back(name);
      }
    }
    last_ = read_;
    return true;
  }
  // Collects each member name that occurs again in its object, with the
  // position of the repeat.
  void collectDuplicates(std::vector<std::pair<std::string, TextPosition>>& duplicates) {
    duplicates_ = &duplicates;
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception&) {
    return false;
  }

 private:
  struct Frame {
    std::string pointer;
    bool array;
    std::size_t index = 0;
    std::string key;
    std::vector<std::string> names;  // when duplicates are collected
  };

  // The first character after offset that is neither blank nor ':' or ',';
  // values and names start there, in the order of the text.
  JsonPlace startAfter(std::size_t offset) {
    std::size_t start = offset;
    while (start < text_.size() &&
           (text_[start] == ' ' || text_[start] == '\t' || text_[start] == '\r' ||
            text_[start] == '\n' || text_[start] == ':' || text_[start] == ','))
      ++start;
    const TextPosition step = positionAt(text_.substr(counted_), start - counted_);
    position_ = step.line == 1
                    ? TextPosition{position_.line, position_.column + step.column - 1}
                    : TextPosition{position_.line + step.line - 1, step.column};
    counted_ = start;
    return {position_, start};
  }

  // The pointer of the value that starts now, and its bookkeeping.
  std::string startValue() {
    std::string pointer;
    if (!frames_.empty()) {
      Frame& parent = frames_.back();
      pointer = parent.array ? childPointer(parent.pointer, parent.index++)
                             : childPointer(parent.pointer, parent.key);
    }
    // A name that occurs twice counts with its last value, as in the
    // document the library builds: the last start is kept.
    if (wanted_.count(pointer) != 0) found_[pointer] = startAfter(last_);
    return pointer;
  }
  bool scalar() {
    startValue();
    last_ = read_;
    return true;
  }
  bool open(bool array) {
    frames_.push_back({startValue(), array, 0, {}, {}});
    last_ = read_;
    return true;
  }
  bool close() {
    frames_.pop_back();
    last_ = read_;
    return true;
  }

  std::string_view text_;
  const std::set<std::string>& wanted_;
  const std::size_t& read_;
  std::map<std::string, JsonPlace>& found_;
  std::vector<Frame> frames_;
  std::vector<std::pair<std::string, TextPosition>>* duplicates_ = nullptr;
  std::size_t last_ = 0;
  std::size_t counted_ = 0;  // where position_ is
  TextPosition position_;
};

// Walks text, sound JSON up to where the parser stopped, and gives the
// offset at which stop(c, at, lastText) first answers true for a character
// outside texts (lastText: where the latest text began), or the text's size.
template <typename Stop>
std::size_t offsetOutsideTexts(std::string_view text, Stop stop) {
  std::size_t lastText = 0;
  bool inText = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (inText) {
      if (c == '\\') ++at;
      else if (c == '"') inText = false;
    } else if (c == '"') {
      inText = true;
      lastText = at;
    } else if (stop(c, at, lastText)) {
      return at;
    }
  }
  return text.size();
}

// The offset of the first bracket that opens an array or object deeper than
// maxJsonDepth.
std::size_t offsetPastDepth(std::string_view text) {
  std::size_t levels = 0;
  return offsetOutsideTexts(text, [&](char c, std::size_t, std::size_t) {
    if (c == '[' || c == '{') return ++levels > maxJsonDepth;
    if (c == ']' || c == '}') --levels;
    return false;
  });
}

// The offset of the name of the first member past maxJsonMembers in one
// object.
std::size_t offsetPastMembers(std::string_view text) {
  std::vector<std::size_t> members;  // of each open array (unused) or object
  std::size_t name = text.size();
  offsetOutsideTexts(text, [&](char c, std::size_t, std::size_t lastText) {
    if (c == '[' || c == '{') {
      members.push_back(0);
    } else if (c == ']' || c == '}') {
      if (!members.empty()) members.pop_back();
    } else if (c == ':' && !members.empty() && ++members.back() > maxJsonMembers) {
      name = lastText;
      return true;
    }
    return false;
  });
  return name;
}

}  // namespace

// Values go through the library's own serialiser, straight into out; a
// member name needs escaping only when it holds a quote, a backslash or a
// control character, and only such a name is built as a value first.
JsonLayout::JsonLayout(std::string& out)
    : out_(out), serializer_(nlohmann::detail::output_adapter<char, std::string>(out), ' ') {}

void JsonLayout::laidOut(const Json& value, std::size_t indent) {
  if (value.is_object() && !value.empty()) {
    out_ += "{\n";
    bool first = true;
    for (const auto& member : value.items()) {
      if (!first) out_ += ",\n";
      first = false;
      out_.append(indent + 2, ' ');
      name(member.key());
      laidOut(member.value(), indent + 2);
    }
    out_ += '\n';
    out_.append(indent, ' ');
    out_ += '}';
  } else if (value.is_array() && !value.empty() && value[0].is_object()) {
    out_ += "[\n";
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out_ += ",\n";
      out_.append(indent + 2, ' ');
      compact(value[i]);
    }
    out_ += '\n';
    out_.append(indent, ' ');
    out_ += ']';
  } else {
    compact(value);
  }
}

void JsonLayout::compact(const Json& value) {
  if (value.is_object()) {
    out_ += '{';
    bool first = true;
    for (const auto& member : value.items()) {
      if (!first) out_ += ", ";
      first = false;
      name(member.key());
      compact(member.value());
    }
    out_ += '}';
  } else if (value.is_array()) {
    out_ += '[';
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out_ += ", ";
      compact(value[i]);
    }
    out_ += ']';
  } else {
    serializer_.dump(value, false, false, 0);
  }
}

void JsonLayout::name(const std::string& key) {
  const bool plain = std::all_of(key.begin(), key.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
  });
  if (plain) {
    out_ += '"';
    out_ += key;
    out_ += '"';
  } else {
    serializer_.dump(Json(key), false, false, 0);
  }
  out_ += ": ";
}

std::string layoutJson(const Json& document) {
  std::string out;
  JsonLayout(out).laidOut(document, 0);
  return out + '\n';
}

bool parseJson(std::string_view text, Json& document,
               Diagnostics& diagnostics) {
  DocumentBuilder builder(document);
  Json::sax_parse(text.begin(), text.end(), &builder);
  if (builder.tooDeep()) {
    diagnostics.error(positionAt(text, offsetPastDepth(text)),
                      "invalid JSON: nested deeper than " + std::to_string(maxJsonDepth) +
                          " levels");
    return false;
  }
  if (builder.tooManyMembers()) {
    diagnostics.error(positionAt(text, offsetPastMembers(text)),
                      "invalid JSON: an object with more than " +
                          std::to_string(maxJsonMembers) + " members");
    return false;
  }
  if (builder.failed()) {
    diagnostics.error(positionAt(text, builder.offset()),
                      "invalid JSON: " + builder.message());
    return false;
  }
  if (builder.duplicates()) {
    std::vector<std::pair<std::string, TextPosition>> duplicates;
    std::size_t read = 0;
    std::map<std::string, JsonPlace> unused;
    const std::set<std::string> none;
    ValueLocator locator(text, none, read, unused);
    locator.collectDuplicates(duplicates);
    const char* begin = text.data();
    Json::sax_parse(CountingIterator(begin, &read),
                    CountingIterator(begin + text.size(), &read), &locator);
    for (const auto& [name, position] : duplicates)
      diagnostics.error(position, "member " + quotedInput(name) + " appears twice in one object");
    return false;
  }
  return true;
}

std::string childPointer(const std::string& parent, std::string_view key) {
  std::string pointer = parent + '/';
  for (const char c : key) {
    if (c == '~') pointer += "~0";
    else if (c == '/') pointer += "~1";
    else pointer += c;
  }
  return pointer;
}

std::string childPointer(const std::string& parent, std::size_t index) {
  return parent + '/' + std::to_string(index);
}

std::map<std::string, JsonPlace> locateJsonValues(std::string_view text,
                                                  const std::set<std::string>& pointers) {
  std::map<std::string, JsonPlace> found;
  std::size_t read = 0;
  ValueLocator locator(text, pointers, read, found);
  const char* begin = text.data();
  Json::sax_parse(CountingIterator(begin, &read),
                  CountingIterator(begin + text.size(), &read), &locator);
  return found;
}

}  // namespace qv::exchange
