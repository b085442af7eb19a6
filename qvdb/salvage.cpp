#include "qvdb/salvage.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/subscriber_number.h"
#include "db/database.h"
#include "db/database_bytes.h"

namespace qv::qvdb {

namespace {

std::string numberText(std::int32_t number) {
  char text[subscriberNumberTextSize];
  formatSubscriberNumber(number, text);
  return text;
}

std::string plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

SalvagePlan planSalvage(ByteView file) {
  SalvagePlan plan;
  plan.walk = walkDatabaseFile(file);
  const FileWalk& walk = plan.walk;
  plan.nothingDamaged = walk.readable();
  plan.headerIntact = walk.headerSound;
  plan.subscriberCount = walk.headerSound ? walk.subscriberCount : 0;

  const SubscriberTable table = assembleSubscribers(walk);
  plan.kept.reserve(table.subscribers.size());
  plan.keptPositions.reserve(table.subscribers.size());
  for (std::size_t i = 0; i < table.subscribers.size(); ++i) {
    if (table.intact[i] != 0) {
      plan.kept.push_back(table.subscribers[i]);
      plan.keptPositions.push_back(i);
    } else if (walk.headerSound) {
      if (!plan.lostRuns.empty() && plan.lostRuns.back().second + 1 == i)
        plan.lostRuns.back().second = i;
      else
        plan.lostRuns.push_back({i, i});
    }
  }
  return plan;
}

bool recoveredDatabase(const SalvagePlan& plan, ByteView file,
                       std::vector<std::uint8_t>& database) {
  auto tables = std::make_unique<Database>();
  if (plan.nothingDamaged) {
    return readDatabaseBytes(file, *tables) == statusOk &&
           writeDatabaseBytes(*tables, database) == statusOk;
  }
  const WalkedRecord* header = plan.walk.soundHeader();
  if (!plan.headerIntact || header == nullptr) return false;

  DatabaseTables& t = tables->tables;
  const std::uint8_t* block = header->data.data() + countsSize;
  std::size_t profilesAt = headerSizeV2;
  if (plan.walk.layoutVersion == 1) {
    SystemConfigV1 older;
    std::memcpy(&older, block, configV1Size);
    upgradeConfigV1(older, t.config);
    profilesAt = headerSizeV1;
  } else {
    std::memcpy(&t.config, block, configSize);
  }
  t.profileCount = plan.walk.profileCount;
  std::memcpy(t.profiles.data(), header->data.data() + profilesAt,
              sizeof(Profile) * t.profileCount);

  std::vector<Subscriber> kept = plan.kept;
  for (Subscriber& subscriber : kept)
    subscriber.flags &= static_cast<std::uint8_t>(~flagTransientMark);
  std::stable_sort(kept.begin(), kept.end(), [](const Subscriber& a, const Subscriber& b) {
    return a.number < b.number;
  });
  t.subscriberCount = static_cast<std::uint16_t>(kept.size());
  std::copy(kept.begin(), kept.end(), t.subscribers.begin());
  sealConfig(t.config);
  return writeDatabaseBytes(*tables, database) == statusOk;
}

std::vector<std::string> salvageReport(const SalvagePlan& plan) {
  std::vector<std::string> lines;
  const FileWalk& walk = plan.walk;
  if (plan.nothingDamaged) {
    lines.push_back(walk.version == 1 ? "nothing damaged; written as version 2"
                                      : "nothing damaged");
    if (walk.trailingTagEnd < walk.fileSize)
      lines.push_back("the " + std::to_string(walk.fileSize - walk.trailingTagEnd) +
                      " bytes after the trailing tag are no part of the database and are left out");
    return lines;
  }
  for (const Problem& problem : walk.problems) lines.push_back("damaged: " + problem.text);
  for (const WalkedRecord& record : walk.records)
    if (record.foundByResync)
      lines.push_back(std::string(roleName(record.role)) +
                      (record.role == RecordRole::chunk ? " " + std::to_string(record.chunk)
                                                        : std::string()) +
                      " record at offset " + std::to_string(record.offset) +
                      " found by resynchronising");

  if (!plan.headerIntact) {
    lines.push_back(
        "the header is damaged: no profile table or configuration block to trust, "
        "so no database is written");
    lines.push_back(plan.kept.empty()
                        ? std::string("no intact subscriber chunk")
                        : plural(plan.kept.size(), "subscriber", "subscribers") +
                              " in intact chunks, for --subscribers-csv");
    return lines;
  }

  // A kept table in ascending order shows the numbers a lost run had: those
  // between its kept neighbours.
  bool sorted = true;
  for (std::size_t i = 1; i < plan.kept.size(); ++i)
    sorted = sorted && plan.kept[i - 1].number <= plan.kept[i].number;
  std::size_t k = 0;  // index into kept of the first kept after the run
  for (const auto& [first, last] : plan.lostRuns) {
    while (k < plan.keptPositions.size() && plan.keptPositions[k] < first) ++k;
    std::string line = "lost subscriber";
    line += first == last ? " " + std::to_string(first)
                          : "s " + std::to_string(first) + " to " + std::to_string(last);
    if (first != last) line += " (" + std::to_string(last - first + 1) + ")";
    if (sorted && !plan.kept.empty()) {
      const bool before = k > 0;
      const bool after = k < plan.kept.size();
      if (before && after)
        line += ", numbers between " + numberText(plan.kept[k - 1].number) + " and " +
                numberText(plan.kept[k].number);
      else if (after)
        line += ", numbers below " + numberText(plan.kept[k].number);
      else if (before)
        line += ", numbers above " + numberText(plan.kept[k - 1].number);
    }
    lines.push_back(line);
  }
  lines.push_back("kept the configuration block, " +
                  plural(walk.profileCount, "profile", "profiles") + " and " +
                  std::to_string(plan.kept.size()) + " of " +
                  plural(plan.subscriberCount, "subscriber", "subscribers"));
  return lines;
}

}  // namespace qv::qvdb
