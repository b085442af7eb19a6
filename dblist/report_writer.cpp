#include "dblist/report_writer.h"

#include "codec/digit_string.h"
#include "codec/subscriber_number.h"

namespace qv {

namespace {

// Room for "Unknown (255)" and its terminator.
constexpr int unknownTextSize = 16;

// The name of value in names, or "Unknown (value)" written into spare when
// the table has no such entry.
template <std::size_t size>
const char* nameOf(const std::array<const char*, size>& names, unsigned value,
                   char (&spare)[unknownTextSize]) {
  if (value < names.size()) return names[value];
  std::snprintf(spare, sizeof spare, "Unknown (%u)", value);
  return spare;
}

const char* enableName(std::uint8_t options, std::uint8_t bit) {
  return ReportWriter::enableNames[(options & bit) != 0 ? 1 : 0];
}

// A prefix of 16 digit positions and its terminator.
constexpr std::int16_t prefixTextSize = 2 * telcoPrefixBytes + 1;

// Appends value as printf's %d does with the given minimum width: with
// zeroFill the sign comes first and zeros fill up to the width, else blanks
// go before the sign. A longer value is never cut.
char* appendDecimal(char* out, int value, int width, bool zeroFill) {
  const bool negative = value < 0;
  unsigned magnitude = negative ? 0u - static_cast<unsigned>(value)
                                : static_cast<unsigned>(value);
  char reversed[10];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int fill = width - count - (negative ? 1 : 0);
  if (!zeroFill)
    for (; fill > 0; --fill) *out++ = ' ';
  if (negative) *out++ = '-';
  for (; fill > 0; --fill) *out++ = '0';
  while (count > 0) *out++ = reversed[--count];
  return out;
}

// Appends text padded with blanks to width, before it (right-aligned, %5s)
// or after it (left-aligned, %-4s). A longer text is never cut.
char* appendText(char* out, const char* text, int width, bool leftAlign) {
  int length = 0;
  while (text[length] != '\0') ++length;
  if (!leftAlign)
    for (int fill = width - length; fill > 0; --fill) *out++ = ' ';
  for (int i = 0; i < length; ++i) *out++ = text[i];
  if (leftAlign)
    for (int fill = width - length; fill > 0; --fill) *out++ = ' ';
  return out;
}

}  // namespace

ReportWriter::ReportWriter(Database& database, std::FILE* output)
    : database(database), output(output) {}

Status ReportWriter::writeReport() {
  subscriberCount = database.tables.subscriberCount;
  profileCount = database.tables.profileCount;

  std::fprintf(output, "QV-420 Configuration Database\n");
  std::fprintf(output, "Subscribers:%4d Profiles:%3d\n", subscriberCount,
               profileCount);
  for (int i = 0; i < profileCount; ++i) {
    std::fprintf(output, "\nProfile: %2d\n", i + 1);
    writeProfile(database.tables.profiles[static_cast<std::size_t>(i)]);
  }
  std::fprintf(output, "\n--- Subscribers List ---\n  Num ID Page Stat Prf  \n");
  for (int i = 0; i < subscriberCount; ++i)
    writeSubscriber(database.tables.subscribers[static_cast<std::size_t>(i)]);
  std::fprintf(output, "\n");
  return statusOk;
}

void ReportWriter::writeProfile(const Profile& profile) {
  char spare[unknownTextSize];
  const std::uint8_t options = profile.options;
  const std::uint16_t callLimit = profile.callLimit;

  std::fprintf(output, "Type: %s\n", nameOf(callTypeNames, profile.type, spare));
  std::fprintf(output, "Priority: %d\n", profile.priority);
  std::fprintf(output, "Call Limit: %02dm:%02ds\nMobile Activity Timer: %2ds\n",
               callLimit / 60, callLimit % 60, profile.activityTimer);
  std::fprintf(output, "Line 1: %s\nLine 2: %s\nM-M: %s\n",
               enableName(options, optionLine1),
               enableName(options, optionLine2),
               enableName(options, optionMobileToMobile));
  std::fprintf(output, "Secure Speech: %s\n",
               nameOf(secureSpeechNames,
                      (options >> secureSpeechShift) & secureSpeechMask, spare));
  std::fprintf(output, "Courtesy Beep: %s\n",
               enableName(options, optionCourtesyBeep));
  std::fprintf(output, "Telco Limit: %d digits\n", profile.telcoLimit);
  std::fprintf(output, "Restricted Telco Prefixes:");
  writePrefixes(profile.restrictedPrefixMask,
                database.tables.config.restrictedTelcoPrefixes);
  std::fprintf(output, "\nOverride Telco Prefixes:");
  writePrefixes(profile.overridePrefixMask,
                database.tables.config.overrideTelcoPrefixes);
  std::fprintf(output, "\n");
}

void ReportWriter::writePrefixes(
    std::uint8_t mask,
    const std::uint8_t (&prefixes)[telcoPrefixEntries][telcoPrefixBytes]) {
  for (int i = 0; i < telcoPrefixEntries; ++i) {
    if ((mask & (1u << i)) == 0) continue;
    char text[prefixTextSize];
    nibblesToText(prefixes[i], text, prefixTextSize);
    std::fprintf(output, " %s", text);
  }
}

void ReportWriter::writeSubscriber(const Subscriber& subscriber) {
  char number[subscriberNumberTextSize];
  formatSubscriberNumber(subscriber.number, number);
  const char* status = subscriber.enabled == 0             ? "OFF"
                       : (subscriber.flags & flagPlus) != 0 ? "+"
                                                            : "";
  // The bytes fprintf makes of "%5s %02d %04d %-4s %2d\n" with the number
  // text, id, page, status and profile + 1, put together here: the
  // subscriber list is most of a listing, and fprintf cost most of it.
  char line[64];  // at most 11 + 1 + 3 + 1 + 6 + 1 + 4 + 1 + 3 + 1 bytes
  char* out = line;
  out = appendText(out, number, 5, false);
  *out++ = ' ';
  out = appendDecimal(out, subscriber.id, 2, true);
  *out++ = ' ';
  out = appendDecimal(out, subscriber.page, 4, true);
  *out++ = ' ';
  out = appendText(out, status, 4, true);
  *out++ = ' ';
  out = appendDecimal(out, subscriber.profile + 1, 2, false);
  *out++ = '\n';
  std::fwrite(line, 1, static_cast<std::size_t>(out - line), output);
}

}  // namespace qv
