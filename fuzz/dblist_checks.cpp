#include "fuzz/dblist_checks.h"

#include <cstdio>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/record_stream.h"
#include "dblist/dblist_run.h"
#include "fuzz/alarm_ignored.h"
#include "fuzz/database_checks.h"
#include "testsupport/file_contents.h"
#include "testsupport/temp_dir.h"

namespace qv::fuzz {

namespace {

// Every line ends in CR LF, and the subscriber list between its column line
// and the closing empty line has one line a subscriber.
void checkListing(const std::string& listing, std::uint16_t subscribers) {
  std::size_t lines = 0;
  std::size_t listLines = 0;
  bool inList = false;
  for (std::size_t start = 0; start < listing.size();) {
    const std::size_t end = listing.find('\n', start);
    require(end != std::string::npos, "the listing ends with a line end");
    require(end > start && listing[end - 1] == '\r', "lines end in CR LF");
    const std::string line = listing.substr(start, end - 1 - start);
    require(line.find('\r') == std::string::npos &&
                line.find('\0') == std::string::npos,
            "no stray CR or zero byte in a line");
    if (inList && !line.empty()) ++listLines;
    if (inList && line.empty()) inList = false;
    if (line == "  Num ID Page Stat Prf  ") inList = true;
    ++lines;
    start = end + 1;
  }
  require(lines > 0 && listing.rfind("QV-420 Configuration Database\r\n", 0) == 0,
          "the listing starts with its title");
  require(listLines == subscribers, "one line a subscriber");
}

}  // namespace

void checkDblistOn(const std::vector<std::uint8_t>& file) {
  // The engine's own relative paths need the earlier current directory back
  // before the next input.
  static const testing::TempDir dir(testing::inMemoryBase());
  static std::FILE* messages = std::fopen("/dev/null", "w");
  const testing::CurrentDirectory inside(dir.path());
  require(testing::writeFileBytes("SITE.QV2", file), "the input file is written");

  auto database = std::make_unique<Database>();
  bool reads = false;
  {
    iqvstr in("SITE.QV2");
    reads = database->readDatabase(in) == statusOk;
  }

  char program[] = "dblist";
  char argument[] = "site";
  char* argv[] = {program, argument, nullptr};
  int status = 0;
  {
    const AlarmIgnored quiet;
    status = runDblist(2, argv, messages);
  }

  require(status == (reads ? 0 : -1), "dblist lists exactly what reads");
  const std::string stored = testing::readFileText("SITE.QV2");
  require(stored == std::string(file.begin(), file.end()),
          "the database file is never changed");
  if (reads) {
    require(dir.entries().size() == 2, "a listing and nothing else is added");
    checkListing(testing::readFileText("SITE.TXT"), database->tables.subscriberCount);
  } else {
    require(dir.entries().size() == 1, "a failed run adds no file");
  }
  dir.clear();
}

}  // namespace qv::fuzz
