#include "fuzz/database_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "db/record_stream.h"

namespace qv::fuzz {

#ifdef QV_COVERAGE
// The coverage runtime writes its profile at a normal exit only.
extern "C" int __llvm_profile_write_file(void);
#endif

void fail(const char* property) {
  std::fprintf(stderr, "broken: %s\n", property);
#ifdef QV_COVERAGE
  // A replay that finds a broken property still counts what it reached.
  __llvm_profile_write_file();
#endif
  std::abort();
}

namespace {

bool sameTables(const DatabaseTables& a, const DatabaseTables& b) {
  return a.subscriberCount == b.subscriberCount &&
         a.profileCount == b.profileCount &&
         std::memcmp(&a.config, &b.config, sizeof a.config) == 0 &&
         std::memcmp(a.profiles.data(), b.profiles.data(),
                     sizeof(Profile) * a.profileCount) == 0 &&
         std::memcmp(a.subscribers.data(), b.subscribers.data(),
                     sizeof(Subscriber) * a.subscriberCount) == 0;
}

}  // namespace

void checkReadOutcome(const Database& database, Status status,
                      InputFile& scratch) {
  const DatabaseTables& tables = database.tables;
  require(tables.subscriberCount <= maxSubscribers &&
              tables.profileCount <= maxProfiles,
          "counts within the capacities");
  if (status != statusOk) return;

  for (std::uint16_t i = 0; i < tables.subscriberCount; ++i) {
    const std::uint8_t flags = tables.subscribers[i].flags;
    require((flags & flagTransientMark) == 0, "transient mark cleared");
  }

  {
    oqvstr out(scratch.path());
    require(database.writeDatabase(out) == statusOk, "a read database writes");
  }
  auto again = std::make_unique<Database>();
  iqvstr in(scratch.path());
  require(again->readDatabase(in) == statusOk, "a written database reads");
  require(sameTables(tables, again->tables), "write and read keep the tables");
}

}  // namespace qv::fuzz
