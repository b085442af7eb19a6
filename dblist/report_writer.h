#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "db/database.h"
#include "db/status.h"

namespace qv {

// Writes the text listing of a database that has been read: a header with
// the table sizes, one block a profile and one line a subscriber. Line ends
// are single line feeds; the output file turns them into the listing's CR LF.
// The writer only reads the database and never closes the output.
class ReportWriter {
 public:
  static constexpr std::array<const char*, 3> callTypeNames = {
      "Half-Duplex", "Full-Duplex", "Group"};
  static constexpr std::array<const char*, 2> enableNames = {"Disable",
                                                             "Enable"};
  static constexpr std::array<const char*, 5> secureSpeechNames = {
      "Off", "Mode 1", "Mode 2", "Mode 3", "Mode 4"};

  ReportWriter(Database& database, std::FILE* output);

  // The whole listing. Write errors are not tested here: they show when the
  // caller closes the output. Always statusOk.
  [[nodiscard]] Status writeReport();

  // The settings block of a profile: the lines after its "Profile" line.
  // A call type or secure speech mode without a name shows as
  // "Unknown (n)", n its stored value.
  void writeProfile(const Profile& profile);

  // One line of the subscriber list.
  void writeSubscriber(const Subscriber& subscriber);

 private:
  Database& database;
  std::FILE* output;
  std::uint16_t subscriberCount = 0;  // taken at the start of writeReport
  std::uint16_t profileCount = 0;     // taken at the start of writeReport

  void writePrefixes(std::uint8_t mask,
                     const std::uint8_t (&prefixes)[telcoPrefixEntries]
                                                   [telcoPrefixBytes]);
};

}  // namespace qv
