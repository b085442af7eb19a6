#include "exchange/csv_tables.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "db/subscriber_order.h"
#include "exchange/csv.h"
#include "exchange/field_forms.h"
#include "exchange/table_warnings.h"

namespace qv::exchange {

namespace {

const char* yesNo(bool value) { return value ? "yes" : "no"; }

std::string entryList(std::uint8_t mask) {
  std::string list;
  for (const int entry : prefixEntriesOf(mask)) {
    if (!list.empty()) list += ' ';
    list += std::to_string(entry);
  }
  return list;
}

constexpr const char* subscriberColumns[] = {"number", "id",      "page",    "enabled",
                                             "plus",   "profile", "flagsRaw"};
constexpr const char* profileColumns[] = {
    "profile",      "callType",     "priority",       "callLimitSeconds",
    "activityTimerSeconds", "line1", "line2",         "mobileToMobile",
    "secureSpeech", "courtesyBeep", "telcoLimit",     "restrictedPrefixes",
    "overridePrefixes"};
constexpr const char* prefixColumns[] = {"list", "entry", "digits"};
constexpr const char* prefixListNames[] = {"restricted", "override"};

}  // namespace

std::string subscribersCsv(std::span<const Subscriber> subscribers) {
  const bool rawFlags = std::any_of(subscribers.begin(), subscribers.end(),
                                    [](const Subscriber& s) { return (s.flags & ~flagPlus) != 0; });
  std::string out;
  out.reserve(64 + 40 * subscribers.size());
  appendCsvRecord(out, std::vector<std::string>(std::begin(subscriberColumns),
                                                std::end(subscriberColumns) - (rawFlags ? 0 : 1)));
  // The cells go straight into out, whole numbers in the digits that
  // std::to_string gives.
  char digits[16];
  const auto integer = [&digits](int value) {
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string_view(digits, static_cast<std::size_t>(end - digits));
  };
  for (const Subscriber& s : subscribers) {
    const std::optional<std::string> number = subscriberNumberText(s.number);
    appendCsvField(out, number ? digitCell(*number) : "#" + std::to_string(s.number));
    out += ',';
    appendCsvField(out, integer(s.id));
    out += ',';
    appendCsvField(out, integer(s.page));
    out += ',';
    appendCsvField(out, s.enabled > 1 ? integer(s.enabled) : yesNo(s.enabled != 0));
    out += ',';
    appendCsvField(out, yesNo((s.flags & flagPlus) != 0));
    out += ',';
    appendCsvField(out, integer(s.profile + 1));
    if (rawFlags) {
      out += ',';
      appendCsvField(out, integer(s.flags));
    }
    out += "\r\n";
  }
  return out;
}

std::string profilesCsv(std::span<const Profile> profiles) {
  std::string out;
  appendCsvRecord(out, std::vector<std::string>(std::begin(profileColumns),
                                                std::end(profileColumns)));
  int number = 0;
  for (const Profile& p : profiles) {
    const auto type = callTypeName(p.type);
    const auto mode =
        static_cast<std::uint8_t>((p.options >> secureSpeechShift) & secureSpeechMask);
    const auto speech = secureSpeechName(mode);
    appendCsvRecord(out, {std::to_string(++number),
                          type ? std::string(*type) : std::to_string(p.type),
                          std::to_string(p.priority),
                          std::to_string(p.callLimit),
                          std::to_string(p.activityTimer),
                          yesNo(p.options & optionLine1),
                          yesNo(p.options & optionLine2),
                          yesNo(p.options & optionMobileToMobile),
                          speech ? std::string(*speech) : std::to_string(mode),
                          yesNo(p.options & optionCourtesyBeep),
                          std::to_string(p.telcoLimit),
                          entryList(p.restrictedPrefixMask),
                          entryList(p.overridePrefixMask)});
  }
  return out;
}

std::string prefixesCsv(const SystemConfig& config) {
  std::string out;
  appendCsvRecord(out, std::vector<std::string>(std::begin(prefixColumns),
                                                std::end(prefixColumns)));
  const std::uint8_t(*lists[])[telcoPrefixBytes] = {config.restrictedTelcoPrefixes,
                                                   config.overrideTelcoPrefixes};
  for (int list = 0; list < 2; ++list)
    for (int entry = 0; entry < telcoPrefixEntries; ++entry) {
      const std::uint8_t* bytes = lists[list][entry];
      const std::optional<std::string> digits = prefixText(bytes);
      appendCsvRecord(out, {prefixListNames[list], std::to_string(entry),
                            digits ? digitCell(*digits)
                                   : "#" + hexOf(bytes, telcoPrefixBytes)});
    }
  return out;
}

namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string knownList(std::span<const char* const> names) {
  std::string list;
  for (const char* name : names) list += (list.empty() ? "" : ", ") + std::string(name);
  return list;
}

std::string named(std::string_view name) { return "\"" + std::string(name) + "\""; }

// One CSV table: its header mapped onto the known columns, and typed access
// to the cells of a row. Every problem goes to diagnostics; a getter that
// finds one gives nothing.
class Table {
 public:
  Table(std::string_view text, std::span<const char* const> known,
        std::span<const char* const> required, Diagnostics& diagnostics)
      : known_(known), diagnostics_(diagnostics), column_(known.size(), -1) {
    const std::size_t errorsBefore = diagnostics.errorCount();
    records_ = readCsv(text, diagnostics);
    if (records_.empty()) {
      // A file that is no CSV text at all has had its one line.
      if (diagnostics.errorCount() == errorsBefore)
        diagnostics_.error({}, "no header row: the file is empty");
      valid_ = false;
      return;
    }
    const CsvRecord& header = records_.front();
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
      const CsvField& field = header.fields[i];
      const auto found = std::find_if(known.begin(), known.end(), [&](const char* name) {
        return sameName(name, field.text);
      });
      if (found == known.end()) {
        diagnostics_.error(field.position, "unknown column " + quotedInput(field.text) +
                                               " (known: " + knownList(known) + ")");
        valid_ = false;
        continue;
      }
      int& column = column_[static_cast<std::size_t>(found - known.begin())];
      if (column >= 0) {
        diagnostics_.error(field.position, "column " + named(*found) + " appears twice");
        valid_ = false;
      }
      column = static_cast<int>(i);
    }
    for (const char* name : required)
      if (!has(name)) {
        diagnostics_.error(header.position, "missing column " + named(name));
        valid_ = false;
      }
    width_ = header.fields.size();
  }

  bool valid() const { return valid_; }
  std::size_t rows() const { return valid_ ? records_.size() - 1 : 0; }
  TextPosition rowPosition(std::size_t row) const { return records_[row + 1].position; }
  bool has(const char* name) const { return column_[indexOf(name)] >= 0; }

  // Spreadsheets pad rows with empty cells; anything else in a row of
  // another width than the header is an error.
  bool rowFits(std::size_t row) {
    const CsvRecord& record = records_[row + 1];
    for (std::size_t i = width_; i < record.fields.size(); ++i)
      if (!record.fields[i].text.empty()) {
        diagnostics_.error(record.fields[i].position,
                           "this row has more fields than the header's " +
                               std::to_string(width_));
        return false;
      }
    return true;
  }

  // The cell of the row in column name; nothing when the column is missing,
  // the row is shorter or the cell is empty.
  const CsvField* cell(std::size_t row, const char* name) const {
    const int column = column_[indexOf(name)];
    const CsvRecord& record = records_[row + 1];
    if (column < 0 || static_cast<std::size_t>(column) >= record.fields.size())
      return nullptr;
    const CsvField& field = record.fields[static_cast<std::size_t>(column)];
    return field.text.empty() ? nullptr : &field;
  }

  void error(const CsvField& field, std::string message) {
    diagnostics_.error(field.position, std::move(message));
  }

  std::optional<std::int64_t> integer(const CsvField& field, const char* name,
                                      std::int64_t min, std::int64_t max) {
    std::int64_t value = 0;
    const char* begin = field.text.data();
    const char* end = begin + field.text.size();
    const auto [stop, problem] = std::from_chars(begin, end, value);
    if (stop == end && (problem == std::errc::result_out_of_range ||
                        (problem == std::errc{} && (value < min || value > max)))) {
      error(field, named(name) + " is " + inputExcerpt(field.text) + ", outside " +
                       std::to_string(min) + " to " + std::to_string(max));
      return std::nullopt;
    }
    if (problem != std::errc{} || stop != end) {
      error(field, named(name) + " must be a whole number, not " + quotedInput(field.text));
      return std::nullopt;
    }
    return value;
  }

  std::optional<bool> boolean(const CsvField& field, const char* name) {
    for (const char* yes : {"yes", "true", "1"})
      if (sameName(field.text, yes)) return true;
    for (const char* no : {"no", "false", "0"})
      if (sameName(field.text, no)) return false;
    error(field, named(name) + " must be yes or no, not " + quotedInput(field.text));
    return std::nullopt;
  }

 private:
  std::size_t indexOf(const char* name) const {
    for (std::size_t i = 0; i < known_.size(); ++i)
      if (known_[i] == name || std::strcmp(known_[i], name) == 0) return i;
    return 0;  // never: every name asked for is a known column
  }

  std::span<const char* const> known_;
  Diagnostics& diagnostics_;
  std::vector<CsvRecord> records_;
  std::vector<int> column_;
  std::size_t width_ = 0;
  bool valid_ = true;
};

bool isSubscriberNumberText(std::string_view text) {
  return subscriberNumberOf(text).has_value();
}

// The digits of a subscriber number or telephone prefix cell; nothing, with
// the error, when they may not be the digits that the cell was given: bare
// digits that a spreadsheet may have shortened or rounded, or a number it
// rounded. Digits that are no valid field text are passed on for the
// caller's own message. places is the most digits the field holds: bare
// digits that fill them have no room for a lost zero, and a spreadsheet
// keeps a number of up to 15 digits exactly.
std::optional<std::string_view> cellDigits(Table& table, const CsvField& field,
                                           const char* what, std::size_t places,
                                           bool (*valid)(std::string_view)) {
  const DigitCell cell = digitsOfCell(field.text);
  if (cell.form == DigitCellForm::text) return cell.digits;
  const std::string digits(cell.digits);
  if (cell.form == DigitCellForm::rounded) {
    table.error(field, quotedInput(digits) + " is a number that a spreadsheet rounded: the " +
                           what + "'s digits are lost; write them as the export does,"
                           " after an apostrophe ('0042)");
    return std::nullopt;
  }
  if (!valid(cell.digits)) return cell.digits;  // the caller says what is wrong
  if (digits.size() < places) {
    const std::string examples = places - digits.size() >= 2
                                     ? "0" + digits + " and 00" + digits
                                     : "0" + digits;
    table.error(field, "bare digits " + digits + ": a spreadsheet makes " + digits + " of " +
                           examples + " alike, so the " + what +
                           " may have lost its leading zeros; write it as the export does, '" +
                           digits + " or '0" + digits + " (in a spreadsheet cell, type ''0" +
                           digits + ")");
    return std::nullopt;
  }
  if (places > 15) {
    table.error(field, "bare digits " + digits + ": a spreadsheet may round a number this"
                           " long, so the " + what + " may have changed; write it as the"
                           " export does, '" + digits);
    return std::nullopt;
  }
  return cell.digits;
}

std::optional<std::uint8_t> maskOf(Table& table, const CsvField& field, const char* name) {
  std::uint8_t mask = 0;
  for (const char c : field.text) {
    if (c == ' ') continue;
    if (c < '0' || c > '7') {
      table.error(field, named(name) + " must list prefix entries 0 to 7 separated by"
                         " blanks, not " + quotedInput(field.text));
      return std::nullopt;
    }
    mask |= static_cast<std::uint8_t>(1u << (c - '0'));
  }
  // "0 12" would read as entries 0, 1 and 2: entries are single digits.
  for (std::size_t i = 1; i < field.text.size(); ++i)
    if (field.text[i] != ' ' && field.text[i - 1] != ' ') {
      table.error(field, named(name) + " must list prefix entries 0 to 7 separated by"
                         " blanks, not " + quotedInput(field.text));
      return std::nullopt;
    }
  return mask;
}

// Profiles by their number, each number 1 to 99 once and none left out;
// rows in any order. Without a profile column the rows count from 1.
void readProfiles(Table& table, DatabaseTables& tables, std::vector<TextPosition>& lines) {
  const std::size_t rows = table.rows();
  if (rows > maxProfiles) {
    table.error(CsvField{"", table.rowPosition(maxProfiles)},
                "more than 99 profiles; a database holds at most 99");
    return;
  }
  std::vector<int> rowOf(maxProfiles, -1);
  std::vector<Profile> read(rows);
  bool numbered = table.has("profile");
  bool complete = true;
  for (std::size_t row = 0; row < rows; ++row) {
    if (!table.rowFits(row)) {
      complete = false;
      continue;
    }
    Profile& p = read[row];
    p = defaultProfile;
    int number = static_cast<int>(row) + 1;
    if (numbered) {
      const CsvField* cell = table.cell(row, "profile");
      const auto value = cell ? table.integer(*cell, "profile", 1, maxProfiles) : std::nullopt;
      if (!cell) table.error(CsvField{"", table.rowPosition(row)}, "a profile row needs its number");
      if (!value) {
        complete = false;
        continue;
      }
      number = static_cast<int>(*value);
    }
    if (rowOf[number - 1] >= 0) {
      table.error(*table.cell(row, "profile"),
                  "profile " + std::to_string(number) + " appears twice");
      complete = false;
      continue;
    }
    rowOf[number - 1] = static_cast<int>(row);

    if (const CsvField* cell = table.cell(row, "callType")) {
      if (const auto type = callTypeOf(cell->text)) {
        p.type = *type;
      } else if (!cell->text.empty() && std::isdigit(static_cast<unsigned char>(cell->text[0]))) {
        if (const auto raw = table.integer(*cell, "callType", 0, 255))
          p.type = static_cast<std::uint8_t>(*raw);
      } else {
        table.error(*cell, "unknown call type " + quotedInput(cell->text) + " (known: " +
                               callTypeNames + ")");
      }
    }
    auto byte = [&](const char* name, std::uint8_t& field) {
      if (const CsvField* cell = table.cell(row, name))
        if (const auto value = table.integer(*cell, name, 0, 255))
          field = static_cast<std::uint8_t>(*value);
    };
    byte("priority", p.priority);
    if (const CsvField* cell = table.cell(row, "callLimitSeconds"))
      if (const auto value = table.integer(*cell, "callLimitSeconds", 0, 65535))
        p.callLimit = static_cast<std::uint16_t>(*value);
    byte("activityTimerSeconds", p.activityTimer);
    auto bit = [&](const char* name, std::uint8_t value) {
      if (const CsvField* cell = table.cell(row, name))
        if (const auto on = table.boolean(*cell, name))
          p.options = static_cast<std::uint8_t>(*on ? p.options | value : p.options & ~value);
    };
    bit("line1", optionLine1);
    bit("line2", optionLine2);
    bit("mobileToMobile", optionMobileToMobile);
    bit("courtesyBeep", optionCourtesyBeep);
    if (const CsvField* cell = table.cell(row, "secureSpeech")) {
      std::optional<std::uint8_t> mode = secureSpeechOf(cell->text);
      if (!mode && std::isdigit(static_cast<unsigned char>(cell->text[0]))) {
        if (const auto raw = table.integer(*cell, "secureSpeech", 0, secureSpeechMask))
          mode = static_cast<std::uint8_t>(*raw);
      } else if (!mode) {
        table.error(*cell, "unknown secure-speech mode " + quotedInput(cell->text) +
                               " (known: " + secureSpeechNames + ")");
      }
      if (mode)
        p.options = static_cast<std::uint8_t>(
            (p.options & ~(secureSpeechMask << secureSpeechShift)) | (*mode << secureSpeechShift));
    }
    byte("telcoLimit", p.telcoLimit);
    if (const CsvField* cell = table.cell(row, "restrictedPrefixes"))
      if (const auto mask = maskOf(table, *cell, "restrictedPrefixes"))
        p.restrictedPrefixMask = *mask;
    if (const CsvField* cell = table.cell(row, "overridePrefixes"))
      if (const auto mask = maskOf(table, *cell, "overridePrefixes"))
        p.overridePrefixMask = *mask;
  }
  if (!complete) return;
  int count = 0;
  while (count < maxProfiles && rowOf[count] >= 0) ++count;
  for (int number = count; number < maxProfiles; ++number)
    if (rowOf[number] >= 0) {
      table.error(*table.cell(static_cast<std::size_t>(rowOf[number]), "profile"),
                  "profile " + std::to_string(number + 1) + " follows a gap: profile " +
                      std::to_string(count + 1) + " is missing");
      return;
    }
  tables.profileCount = static_cast<std::uint16_t>(count);
  lines.assign(static_cast<std::size_t>(count), {});
  for (int i = 0; i < count; ++i) {
    tables.profiles[static_cast<std::size_t>(i)] = read[static_cast<std::size_t>(rowOf[i])];
    lines[static_cast<std::size_t>(i)] = table.rowPosition(static_cast<std::size_t>(rowOf[i]));
  }
}

void readPrefixes(Table& table, SystemConfig& config) {
  std::uint8_t(*lists[])[telcoPrefixBytes] = {config.restrictedTelcoPrefixes,
                                             config.overrideTelcoPrefixes};
  for (auto* list : lists) std::memset(list, 0xFF, telcoPrefixEntries * telcoPrefixBytes);
  bool seen[2][telcoPrefixEntries] = {};
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (!table.rowFits(row)) continue;
    const CsvField* listCell = table.cell(row, "list");
    const CsvField* entryCell = table.cell(row, "entry");
    if (!listCell || !entryCell) {
      table.error(CsvField{"", table.rowPosition(row)}, "a prefix row needs its list and entry");
      continue;
    }
    int list = -1;
    for (int i = 0; i < 2; ++i)
      if (sameName(listCell->text, prefixListNames[i])) list = i;
    if (list < 0)
      table.error(*listCell, "unknown prefix list " + quotedInput(listCell->text) +
                                 " (known: restricted, override)");
    const auto entry = table.integer(*entryCell, "entry", 0, telcoPrefixEntries - 1);
    if (list < 0 || !entry) continue;
    if (seen[list][*entry]) {
      table.error(*entryCell, std::string(prefixListNames[list]) + " entry " +
                                  std::to_string(*entry) + " appears twice");
      continue;
    }
    seen[list][*entry] = true;
    const CsvField* digits = table.cell(row, "digits");
    if (!digits) continue;  // an empty entry
    std::uint8_t* bytes = lists[list][*entry];
    if (digits->text[0] == '#') {
      const auto raw = bytesOfHex(std::string_view(digits->text).substr(1), telcoPrefixBytes);
      if (raw)
        std::memcpy(bytes, raw->data(), telcoPrefixBytes);
      else
        table.error(*digits, "a raw prefix entry is # and 16 hex digits, not " +
                                 quotedInput(digits->text));
      continue;
    }
    const auto read = cellDigits(table, *digits, "telephone prefix", 2 * telcoPrefixBytes,
                                 isPrefixText);
    if (!read) continue;
    const std::string_view text = *read;
    if (!isPrefixText(text)) {
      table.error(*digits, "a telephone prefix is up to 16 of the digits 0 to 9 and '?', not " +
                               quotedInput(digits->text));
      continue;
    }
    storePrefixText(text, bytes);
  }
}

// Subscriber rows whose profile is outside the table, reported as one.
struct UnknownProfiles {
  const std::string& advice;
  std::optional<CsvField> first;
  std::string firstMessage;
  std::size_t more = 0;
};

// Whether the base database held this very subscriber: its number with its
// profile.
bool inBase(std::span<const Subscriber> base, const Subscriber& s) {
  return std::any_of(base.begin(), base.end(), [&](const Subscriber& b) {
    return b.number == s.number && b.profile == s.profile;
  });
}

// A row may name a profile outside the table only as the base database does
// for the same subscriber: an export of such a database comes back as it
// was, with the warning that qvdb check gives, while a new or changed row
// must name a profile of the table.
void readSubscribers(Table& table, DatabaseTables& tables, std::span<const Subscriber> base,
                     std::vector<TextPosition>& lines, UnknownProfiles& unknownProfiles) {
  if (table.rows() > maxSubscribers) {
    table.error(CsvField{"", table.rowPosition(maxSubscribers)},
                "more than 4096 subscribers; a database holds at most 4096");
    return;
  }
  const bool rawFlags = table.has("flagsRaw");
  for (std::size_t row = 0; row < table.rows(); ++row) {
    Subscriber& s = tables.subscribers[row];
    initSubscriber(s);
    lines.push_back(table.rowPosition(row));
    if (!table.rowFits(row)) continue;
    if (const CsvField* cell = table.cell(row, "number")) {
      if (cell->text[0] == '#') {
        const CsvField raw{cell->text.substr(1), cell->position};
        if (const auto number = table.integer(raw, "number", INT32_MIN, INT32_MAX))
          s.number = static_cast<std::int32_t>(*number);
      } else if (const auto digits = cellDigits(table, *cell, "subscriber number", 5,
                                                isSubscriberNumberText)) {
        if (const auto number = subscriberNumberOf(*digits))
          s.number = *number;
        else
          table.error(*cell, "a subscriber number is 1 to 5 digits, not " +
                                 quotedInput(cell->text));
      }
    } else {
      table.error(CsvField{"", table.rowPosition(row)}, "a subscriber row needs its number");
    }
    if (const CsvField* cell = table.cell(row, "id"))
      if (const auto id = table.integer(*cell, "id", 0, 255)) s.id = static_cast<std::uint8_t>(*id);
    if (const CsvField* cell = table.cell(row, "page"))
      if (const auto page = table.integer(*cell, "page", -32768, 32767))
        s.page = static_cast<std::int16_t>(*page);
    if (const CsvField* cell = table.cell(row, "enabled")) {
      if (std::isdigit(static_cast<unsigned char>(cell->text[0]))) {
        if (const auto raw = table.integer(*cell, "enabled", 0, 255))
          s.enabled = static_cast<std::uint8_t>(*raw);
      } else if (const auto on = table.boolean(*cell, "enabled")) {
        s.enabled = *on ? 1 : 0;
      }
    }
    std::optional<bool> plus;
    if (const CsvField* cell = table.cell(row, "plus")) plus = table.boolean(*cell, "plus");
    if (rawFlags) {
      if (const CsvField* cell = table.cell(row, "flagsRaw"))
        if (const auto flags = table.integer(*cell, "flagsRaw", 0, 255)) {
          s.flags = static_cast<std::uint8_t>(*flags);
          if (const std::string problem = transientMarkProblem(s.flags); !problem.empty())
            table.error(*cell, problem);
        }
      if (plus && *plus != ((s.flags & flagPlus) != 0))
        table.error(*table.cell(row, "plus"),
                    "\"plus\" does not match \"flagsRaw\" " + std::to_string(s.flags) +
                        "; change both, or remove the flagsRaw column");
    } else if (plus) {
      s.flags = *plus ? flagPlus : 0;
    }
    if (const CsvField* cell = table.cell(row, "profile")) {
      if (const auto number = table.integer(*cell, "profile", 1, 256)) {
        Subscriber asNamed = s;
        asNamed.profile = static_cast<std::uint8_t>(*number - 1);
        if (*number > tables.profileCount && !inBase(base, asNamed)) {
          std::string message = "profile " + std::to_string(*number) +
                                " is not in the profile table, which has " +
                                (tables.profileCount == 0
                                     ? std::string("none")
                                     : "profiles 1 to " + std::to_string(tables.profileCount));
          if (unknownProfiles.advice.empty())
            table.error(*cell, std::move(message));
          else if (unknownProfiles.first)
            ++unknownProfiles.more;
          else {
            unknownProfiles.first = *cell;
            unknownProfiles.firstMessage = std::move(message);
          }
        } else
          s.profile = static_cast<std::uint8_t>(*number - 1);
      }
    }
  }
  tables.subscriberCount = static_cast<std::uint16_t>(table.rows());
  if (unknownProfiles.first) {
    std::string message = std::move(unknownProfiles.firstMessage);
    if (unknownProfiles.more > 0)
      message += ", nor are those of " + std::to_string(unknownProfiles.more) +
                 (unknownProfiles.more == 1 ? " more row" : " more rows");
    table.error(*unknownProfiles.first, message + "; " + unknownProfiles.advice);
  }
}

// Subscribers kept from the base must find their profile in a new table.
void checkKeptSubscribers(const CsvTables& inputs, const DatabaseTables& tables,
                          Diagnostics& diagnostics) {
  std::size_t orphans = 0;
  int highest = 0;
  for (std::size_t i = 0; i < tables.subscriberCount; ++i)
    if (tables.subscribers[i].profile >= tables.profileCount) {
      ++orphans;
      highest = std::max(highest, tables.subscribers[i].profile + 1);
    }
  if (orphans == 0) return;
  diagnostics.setSource(inputs.profilesName);
  diagnostics.error({}, std::to_string(orphans) +
                            (orphans == 1 ? " subscriber" : " subscribers") +
                            " of the base name profiles up to " + std::to_string(highest) +
                            ", and this table has " +
                            (tables.profileCount == 0
                                 ? std::string("none")
                                 : "profiles 1 to " + std::to_string(tables.profileCount)) +
                            "; give every profile they name, or --subscribers too");
}

}  // namespace

Status importCsvTables(const CsvTables& inputs, DatabaseTables& tables,
                       Diagnostics& diagnostics) {
  std::vector<TextPosition> profileLines;
  if (!inputs.profilesName.empty()) {
    diagnostics.setSource(inputs.profilesName);
    Table table(inputs.profiles, profileColumns, {}, diagnostics);
    if (table.valid()) readProfiles(table, tables, profileLines);
  }
  if (!inputs.prefixesName.empty()) {
    diagnostics.setSource(inputs.prefixesName);
    static constexpr const char* required[] = {"list", "entry"};
    Table table(inputs.prefixes, prefixColumns, required, diagnostics);
    if (table.valid()) readPrefixes(table, tables.config);
  }
  std::vector<TextPosition> sortedLines;
  if (inputs.subscribersName.empty()) {
    if (!inputs.profilesName.empty()) checkKeptSubscribers(inputs, tables, diagnostics);
    if (diagnostics.hasErrors()) return statusFailed;
  } else {
    diagnostics.setSource(inputs.subscribersName);
    std::vector<TextPosition> subscriberLines;
    {
      static constexpr const char* required[] = {"number"};
      Table table(inputs.subscribers, subscriberColumns, required, diagnostics);
      const std::vector<Subscriber> base(tables.subscribers.begin(),
                                         tables.subscribers.begin() + tables.subscriberCount);
      UnknownProfiles unknownProfiles{inputs.unknownProfileAdvice, {}, {}, 0};
      if (table.valid())
        readSubscribers(table, tables, base, subscriberLines, unknownProfiles);
    }
    if (diagnostics.hasErrors()) return statusFailed;

    // The converter's order, each row's line going with it.
    std::vector<Subscriber> sorted;
    for (const std::size_t i : subscriberOrder({tables.subscribers.data(), tables.subscriberCount})) {
      sorted.push_back(tables.subscribers[i]);
      sortedLines.push_back(subscriberLines[i]);
    }
    std::copy(sorted.begin(), sorted.end(), tables.subscribers.begin());
  }
  sealConfig(tables.config);

  for (const TableWarning& warning : warningsOf(tables)) {
    if (warning.subscriber >= 0 && !sortedLines.empty()) {
      diagnostics.setSource(inputs.subscribersName);
      diagnostics.warning(sortedLines[static_cast<std::size_t>(warning.subscriber)],
                          warning.message);
    } else if (warning.profile >= 0 && !profileLines.empty()) {
      diagnostics.setSource(inputs.profilesName);
      diagnostics.warning(profileLines[static_cast<std::size_t>(warning.profile)],
                          warning.message);
    }
  }
  diagnostics.sortByPosition();
  return statusOk;
}

}  // namespace qv::exchange
