#include "exchange/json_reader.h"

#include <algorithm>
#include <set>

#include "exchange/field_forms.h"

namespace qv::exchange {

namespace {

std::string named(const std::string& what) { return "\"" + what + "\""; }

// The last step of a pointer, for messages about array elements.
std::string nameOf(const std::string& pointer) {
  const std::size_t slash = pointer.rfind('/');
  const std::size_t parent = pointer.rfind('/', slash == 0 ? 0 : slash - 1);
  if (slash == std::string::npos || slash == 0) return named(pointer.substr(1));
  return named(pointer.substr(parent + 1, slash - parent - 1)) + " entry " +
         pointer.substr(slash + 1);
}

std::string typeProblem(const std::string& what, const char* wanted,
                        const Json& value) {
  return what + " must be " + wanted + ", not " +
         (value.is_number() ? "a number"
          : value.is_boolean() ? "true or false"
          : value.is_null() ? "null"
          : value.is_string() ? "a string"
          : value.is_array() ? "an array"
                             : "an object");
}

// Where a value lies: a member of an object or an element of an array. The
// pointer and the name for messages are made only when there is a problem.
struct Place {
  const std::string& parent;
  const char* key;  // nullptr for an element
  std::size_t index;

  std::string pointer() const {
    return key ? childPointer(parent, key) : childPointer(parent, index);
  }
  std::string what() const { return key ? named(key) : nameOf(pointer()); }
};

std::optional<std::int64_t> integerOf(Problems& problems, const Json& value, const Place& at,
                                      std::int64_t min, std::int64_t max) {
  std::int64_t number = 0;
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    number = u > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX
                                                       : static_cast<std::int64_t>(u);
  } else if (value.is_number_integer()) {
    number = value.get<std::int64_t>();
  } else if (value.is_number_float()) {
    problems.push_back({at.pointer(), at.what() + " must be a whole number, not " + value.dump(),
                        false, InexactNumber{at.what(), min, max}});
    return std::nullopt;
  } else {
    problems.push_back({at.pointer(), typeProblem(at.what(), "a whole number", value)});
    return std::nullopt;
  }
  if (number < min || number > max) {
    problems.push_back({at.pointer(), at.what() + " is " + value.dump() + ", outside " +
                                          std::to_string(min) + " to " + std::to_string(max)});
    return std::nullopt;
  }
  return number;
}

std::optional<std::string> textOf(Problems& problems, const Json& value, const Place& at) {
  if (!value.is_string()) {
    problems.push_back({at.pointer(), typeProblem(at.what(), "a string", value)});
    return std::nullopt;
  }
  return value.get<std::string>();
}

std::optional<std::vector<std::uint8_t>> hexOfValue(Problems& problems, const Json& value,
                                                    const Place& at, std::size_t size) {
  const std::optional<std::string> text = textOf(problems, value, at);
  if (!text) return std::nullopt;
  auto bytes = bytesOfHex(*text, size);
  if (!bytes)
    problems.push_back({at.pointer(), at.what() + " must be " + std::to_string(2 * size) +
                                          " hex digits (" + std::to_string(size) +
                                          " bytes), not " + quotedInput(*text)});
  return bytes;
}

// The message of an inexact number that text writes at offset: a whole
// number that is too large for 64 bits is out of range like any other; one
// with a fraction or an exponent is no whole number as written.
std::string inexactMessage(std::string_view text, std::size_t offset,
                           const InexactNumber& number) {
  std::size_t end = offset;
  while (end < text.size() && std::string_view("+-.0123456789eE").find(text[end]) !=
                                  std::string_view::npos)
    ++end;
  const std::string_view written = text.substr(offset, end - offset);
  const std::string_view digits = written.substr(!written.empty() && written[0] == '-' ? 1 : 0);
  const bool whole =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos;
  if (whole)
    return number.what + " is " + inputExcerpt(written) + ", outside " +
           std::to_string(number.min) + " to " + std::to_string(number.max);
  return number.what + " must be a whole number, not " + inputExcerpt(written);
}

}  // namespace

std::string shownValue(const Json& value) {
  if (value.is_string()) return quotedInput(value.get_ref<const std::string&>());
  return inputExcerpt(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void reportProblems(std::string_view text, const Problems& problems,
                    Diagnostics& diagnostics) {
  if (problems.empty()) return;
  std::set<std::string> pointers;
  for (const Problem& problem : problems) pointers.insert(problem.pointer);
  const auto positions = locateJsonValues(text, pointers);
  for (const Problem& problem : problems) {
    const auto found = positions.find(problem.pointer);
    const TextPosition at = found != positions.end() ? found->second.position : TextPosition{};
    const std::string message = problem.inexact && found != positions.end()
                                    ? inexactMessage(text, found->second.offset, *problem.inexact)
                                    : problem.message;
    if (problem.warning)
      diagnostics.warning(at, message);
    else
      diagnostics.error(at, message);
  }
  diagnostics.sortByPosition();
}

ObjectReader::ObjectReader(Problems& problems, const Json& value, std::string pointer)
    : problems_(problems), pointer_(std::move(pointer)) {
  if (value.is_object())
    object_ = &value;
  else
    problems_.push_back({pointer_, typeProblem(pointer_.empty() ? "the document"
                                                                : nameOf(pointer_),
                                               "an object", value)});
}

bool ObjectReader::has(const char* key) const {
  return object_ != nullptr && indexOf(key) < object_->size();
}

// Members are few: a walk over them compares the names in place, where a
// search by key would first make a string of the name. The getters mostly
// ask in the order of the document, so the walk starts behind the member
// found last and goes round; the names are unique, so where it starts does
// not change what it finds.
std::size_t ObjectReader::indexOf(const char* key) const {
  const Json::object_t& members = object_->get_ref<const Json::object_t&>();
  const std::size_t size = members.size();
  const std::string_view name(key);
  for (std::size_t step = 0, i = next_ < size ? next_ : 0; step < size; ++step) {
    if ((members.begin() + static_cast<std::ptrdiff_t>(i))->first == name) {
      next_ = i + 1;
      return i;
    }
    i = i + 1 == size ? 0 : i + 1;
  }
  return size;
}

void ObjectReader::markAsked(std::size_t index) {
  if (index < 64)
    askedFirst_ |= std::uint64_t{1} << index;
  else
    askedLater_.push_back(index);
}

bool ObjectReader::asked(std::size_t index) const {
  return index < 64 ? (askedFirst_ >> index & 1) != 0
                    : std::find(askedLater_.begin(), askedLater_.end(), index) !=
                          askedLater_.end();
}

const Json* ObjectReader::get(const char* key) {
  if (object_ == nullptr) return nullptr;
  const std::size_t index = indexOf(key);
  if (index == object_->size()) {
    problems_.push_back({pointer_, "missing member " + named(key)});
    return nullptr;
  }
  markAsked(index);
  ++present_;
  return &(object_->get_ref<const Json::object_t&>().begin() +
            static_cast<std::ptrdiff_t>(index))->second;
}

std::optional<std::int64_t> ObjectReader::integer(const char* key, std::int64_t min,
                                                  std::int64_t max) {
  const Json* value = get(key);
  if (value == nullptr) return std::nullopt;
  return integerOf(problems_, *value, Place{pointer_, key, 0}, min, max);
}

std::optional<bool> ObjectReader::boolean(const char* key) {
  const Json* value = get(key);
  if (value == nullptr) return std::nullopt;
  if (!value->is_boolean()) {
    problems_.push_back({childPointer(pointer_, key),
                         typeProblem(named(key), "true or false", *value)});
    return std::nullopt;
  }
  return value->get<bool>();
}

std::optional<std::string> ObjectReader::text(const char* key) {
  const Json* value = get(key);
  if (value == nullptr) return std::nullopt;
  return textOf(problems_, *value, Place{pointer_, key, 0});
}

std::optional<std::vector<std::uint8_t>> ObjectReader::hex(const char* key,
                                                           std::size_t size) {
  const Json* value = get(key);
  if (value == nullptr) return std::nullopt;
  return hexOfValue(problems_, *value, Place{pointer_, key, 0}, size);
}

ObjectReader ObjectReader::object(const char* key) {
  const Json* value = get(key);
  if (value == nullptr) return ObjectReader(problems_, childPointer(pointer_, key));
  return ObjectReader(problems_, *value, childPointer(pointer_, key));
}

ArrayReader ObjectReader::array(const char* key, std::size_t minSize,
                                std::size_t maxSize) {
  const Json* value = get(key);
  const std::string pointer = childPointer(pointer_, key);
  if (value == nullptr) return ArrayReader(problems_, nullptr, pointer);
  if (!value->is_array()) {
    problems_.push_back({pointer, typeProblem(named(key), "an array", *value)});
    return ArrayReader(problems_, nullptr, pointer);
  }
  if (value->size() < minSize || value->size() > maxSize) {
    problems_.push_back(
        {pointer, minSize == maxSize
                      ? named(key) + " must have " + std::to_string(minSize) +
                            " entries, not " + std::to_string(value->size())
                      : named(key) + " has " + std::to_string(value->size()) +
                            " entries; a database holds at most " +
                            std::to_string(maxSize)});
    return ArrayReader(problems_, nullptr, pointer);
  }
  return ArrayReader(problems_, value, pointer);
}

void ObjectReader::requireAgreement(const char* key, const Json& given,
                                    const Json& expected, const char* rawKey) {
  if (given == expected) return;
  problems_.push_back({childPointer(pointer_, key),
                       named(key) + " " + shownValue(given) + " does not match " +
                           named(rawKey) + ", which gives " + expected.dump() +
                           "; change both, or remove " + named(rawKey)});
}

void ObjectReader::problemAt(const char* key, std::string message) {
  problems_.push_back({childPointer(pointer_, key), std::move(message)});
}

void ObjectReader::finish() {
  // Every member was asked for once (names are unique in a parsed object):
  // none is unknown, and the search below is spared.
  if (object_ == nullptr || present_ == object_->size()) return;
  std::size_t index = 0;
  for (const auto& member : object_->get_ref<const Json::object_t&>())
    if (!asked(index++))
      problems_.push_back({childPointer(pointer_, member.first),
                           "unknown member " + quotedInput(member.first)});
}

ObjectReader ArrayReader::object(std::size_t index) {
  return ObjectReader(problems_, (*array_)[index], childPointer(pointer_, index));
}

std::optional<std::int64_t> ArrayReader::integer(std::size_t index, std::int64_t min,
                                                 std::int64_t max) {
  return integerOf(problems_, (*array_)[index], Place{pointer_, nullptr, index}, min, max);
}

std::optional<std::string> ArrayReader::text(std::size_t index) {
  return textOf(problems_, (*array_)[index], Place{pointer_, nullptr, index});
}

std::optional<std::vector<std::uint8_t>> ArrayReader::hex(std::size_t index,
                                                          std::size_t size) {
  return hexOfValue(problems_, (*array_)[index], Place{pointer_, nullptr, index}, size);
}

void ArrayReader::problemAt(std::size_t index, std::string message) {
  problems_.push_back({childPointer(pointer_, index), std::move(message)});
}

}  // namespace qv::exchange
