#include "exchange/field_forms.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "codec/dial_symbols.h"
#include "codec/digit_string.h"
#include "codec/subscriber_number.h"
#include "codec/tone_table.h"
#include "db/records.h"
#include "db/system_config.h"

namespace qv::exchange {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";
constexpr std::size_t dialStringSize = sizeof SystemConfig{}.dialString;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool isPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

constexpr std::string_view callTypes[] = {"Half-Duplex", "Full-Duplex",
                                          "Group"};
constexpr std::string_view secureSpeechModes[] = {"Off", "Mode 1", "Mode 2",
                                                  "Mode 3", "Mode 4"};

}  // namespace

std::string hexOf(const std::uint8_t* bytes, std::size_t size) {
  std::string hex;
  hex.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    hex += hexDigits[bytes[i] >> 4];
    hex += hexDigits[bytes[i] & 0x0F];
  }
  return hex;
}

std::optional<std::vector<std::uint8_t>> bytesOfHex(std::string_view hex,
                                                    std::size_t size) {
  if (hex.size() != 2 * size) return std::nullopt;
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) {
    const int high = hexValue(hex[2 * i]);
    const int low = hexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return bytes;
}

std::optional<std::string> fixedText(const char* field, std::size_t width) {
  std::size_t length = 0;
  while (length < width && field[length] != '\0') {
    if (!isPrintableAscii(field[length])) return std::nullopt;
    ++length;
  }
  for (std::size_t i = length; i < width; ++i)
    if (field[i] != '\0') return std::nullopt;
  return std::string(field, length);
}

std::optional<std::size_t> unfitCharacter(std::string_view text,
                                          std::size_t width) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i >= width || !isPrintableAscii(text[i])) return i;
  return std::nullopt;
}

void storeFixedText(std::string_view text, char* field, std::size_t width) {
  std::memset(field, 0, width);
  std::memcpy(field, text.data(), std::min(text.size(), width));
}

std::optional<std::string> prefixText(const std::uint8_t* entry) {
  char text[2 * telcoPrefixBytes + 1];
  nibblesToText(entry, text, sizeof text);
  std::uint8_t back[telcoPrefixBytes];
  textToNibbles(text, back, telcoPrefixBytes);
  if (std::memcmp(back, entry, telcoPrefixBytes) != 0) return std::nullopt;
  return std::string(text);
}

bool isPrefixText(std::string_view text) {
  if (text.size() > 2 * telcoPrefixBytes) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || c == '?')) return false;
  return true;
}

void storePrefixText(std::string_view text, std::uint8_t* entry) {
  const std::string terminated(text);
  textToNibbles(terminated.c_str(), entry, telcoPrefixBytes);
}

std::optional<std::string> dialText(const std::uint8_t* codes) {
  char text[dialStringSize + 1] = {};
  dialCodesToText(codes, text, dialStringSize);
  std::uint8_t back[dialStringSize];
  textToDialCodes(text, back, dialStringSize);
  if (std::memcmp(back, codes, dialStringSize) != 0) return std::nullopt;
  return std::string(text);
}

std::optional<std::size_t> unfitDialCharacter(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i >= dialStringSize) return i;
    bool known = false;
    for (const DialSymbol& symbol : dialSymbols)
      known = known || symbol.character == text[i];
    if (!known) return i;
  }
  return std::nullopt;
}

void storeDialText(std::string_view text, std::uint8_t* codes) {
  const std::string terminated(text);
  textToDialCodes(terminated.c_str(), codes, dialStringSize);
}

std::optional<std::string> subscriberNumberText(std::int32_t number) {
  if (number < minSubscriberNumber || number > maxSubscriberNumber)
    return std::nullopt;
  char text[subscriberNumberTextSize];
  formatSubscriberNumber(number, text);
  return std::string(text);
}

std::optional<std::int32_t> subscriberNumberOf(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  for (const char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  std::int32_t number = 0;
  const std::string terminated(digits);
  parseSubscriberNumber(number, terminated.c_str());
  return number;
}

std::string digitCell(std::string_view digits) {
  return digits.empty() ? std::string() : "'" + std::string(digits);
}

namespace {

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
}

// 1E+016, 1.23457E+15, 1,5E+15: how a spreadsheet writes a number too long
// for its columns.
bool exponentForm(std::string_view text) {
  const std::size_t e = text.find_first_of("eE");
  if (e == std::string_view::npos || e == 0) return false;
  std::string_view mantissa = text.substr(0, e), exponent = text.substr(e + 1);
  if (const std::size_t point = mantissa.find_first_of(".,"); point != std::string_view::npos) {
    if (!allDigits(mantissa.substr(point + 1))) return false;
    mantissa = mantissa.substr(0, point);
  }
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
    exponent = exponent.substr(1);
  return allDigits(mantissa) && allDigits(exponent);
}

}  // namespace

DigitCell digitsOfCell(std::string_view cell) {
  if (!cell.empty() && cell[0] == '\'') return {cell.substr(1), DigitCellForm::text};
  if (cell.size() >= 3 && cell.substr(0, 2) == "=\"" && cell.back() == '"')
    return {cell.substr(2, cell.size() - 3), DigitCellForm::text};
  // A bare leading zero shows that no spreadsheet has read the cell as a
  // number: it would have dropped the zero.
  if (allDigits(cell) && !(cell.size() > 1 && cell[0] == '0'))
    return {cell, DigitCellForm::bareNumber};
  if (exponentForm(cell)) return {cell, DigitCellForm::rounded};
  return {cell, DigitCellForm::text};
}

std::optional<std::string_view> callTypeName(std::uint8_t type) {
  if (type >= std::size(callTypes)) return std::nullopt;
  return callTypes[type];
}

std::optional<std::uint8_t> callTypeOf(std::string_view name) {
  for (std::size_t i = 0; i < std::size(callTypes); ++i)
    if (callTypes[i] == name) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

std::optional<std::string_view> secureSpeechName(std::uint8_t mode) {
  if (mode >= std::size(secureSpeechModes)) return std::nullopt;
  return secureSpeechModes[mode];
}

std::optional<std::uint8_t> secureSpeechOf(std::string_view name) {
  for (std::size_t i = 0; i < std::size(secureSpeechModes); ++i)
    if (secureSpeechModes[i] == name) return static_cast<std::uint8_t>(i);
  return std::nullopt;
}

std::optional<std::int16_t> toneTenthsOf(std::uint16_t divisor) {
  if (divisor == 0) return std::nullopt;
  const std::int16_t index = toneIndexOf(divisor);
  const auto quotient = static_cast<std::uint16_t>(20000000u / divisor);
  if (quotient != static_cast<std::uint16_t>(toneTable[index]))
    return std::nullopt;
  return toneTable[index];
}

std::string isoTimeOf(std::int32_t seconds) {
  using namespace std::chrono;
  const sys_seconds time{std::chrono::seconds{seconds}};
  const sys_days day = floor<days>(time);
  const year_month_day date{day};
  const hh_mm_ss clock{time - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ",
                static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

std::optional<std::int32_t> secondsOfIsoTime(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ, nothing more or less.
  if (text.size() != 20) return std::nullopt;
  constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return std::nullopt;
  }
  auto number = [&](std::size_t at, std::size_t length) {
    int value = 0;
    for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
    return value;
  };
  using namespace std::chrono;
  const year_month_day date{year{number(0, 4)},
                            month{static_cast<unsigned>(number(5, 2))},
                            day{static_cast<unsigned>(number(8, 2))}};
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  if (!date.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const long long total =
      static_cast<long long>(sys_days{date}.time_since_epoch().count()) * 86400 +
      hour * 3600 + minute * 60 + second;
  if (total < INT32_MIN || total > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(total);
}

std::vector<int> prefixEntriesOf(std::uint8_t mask) {
  std::vector<int> entries;
  for (int i = 0; i < 8; ++i)
    if (mask & (1u << i)) entries.push_back(i);
  return entries;
}

std::string transientMarkProblem(std::uint8_t flags) {
  if ((flags & flagTransientMark) == 0) return {};
  return "\"flagsRaw\" " + std::to_string(flags) +
         " sets bit 0, the transient mark, which a database file never holds; give " +
         std::to_string(flags & ~flagTransientMark);
}

}  // namespace qv::exchange
