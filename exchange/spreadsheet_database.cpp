// spreadsheet_database FILE: writes a full database, sorted and sealed
// so that an import of its own export gives back the same bytes, whose digit
// texts are the ones spreadsheets change when they take them for numbers:
// subscriber numbers of every length with and without leading zeros (0,
// 00000, 99999 among them), and telephone prefixes with leading zeros, of
// 16 digits, past what a double holds exactly, and with '?'.
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "db/database_bytes.h"
#include "exchange/field_forms.h"
#include "testsupport/database_images.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: spreadsheet_database FILE\n");
    return 2;
  }
  auto database = std::make_unique<qv::Database>();
  qv::DatabaseTables& tables = database->tables;
  qv::testing::fillFullDatabase(tables);
  // The numbers 1 + 27 i run in order from "0"; 00000 and 99999 keep it.
  tables.subscribers[411].number = 11111;
  tables.subscribers[qv::maxSubscribers - 1].number = 111110;
  for (std::uint16_t i = 0; i < qv::maxSubscribers; i += 3)
    tables.subscribers[i].flags = qv::flagPlus;

  const char* restricted[] = {"0123456789012345", "1234567890123456", "00", "0",
                              "9?", "?", "0049", "9999999999999999"};
  const char* override[] = {"000000000000000", "9", "0?1", "", "1?",
                            "9007199254740993", "0000000000000001", "01"};
  for (int entry = 0; entry < qv::telcoPrefixEntries; ++entry) {
    qv::exchange::storePrefixText(restricted[entry], tables.config.restrictedTelcoPrefixes[entry]);
    qv::exchange::storePrefixText(override[entry], tables.config.overrideTelcoPrefixes[entry]);
  }
  qv::sealConfig(tables.config);

  std::vector<std::uint8_t> bytes;
  if (qv::writeDatabaseBytes(*database, bytes) != qv::statusOk) {
    std::fprintf(stderr, "spreadsheet_database: the database does not write\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "spreadsheet_database: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
