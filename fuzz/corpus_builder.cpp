// Writes the seed corpora of the fuzz targets into the directory named on the
// command line, one folder a target, from databases made with the library's
// own writer. Each seed is read back before it is kept: a seed that does not
// read, or a framing that does not reproduce the writer's bytes, stops the
// build.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "db/database_file.h"
#include "db/record_stream.h"
#include "fuzz/database_framing.h"

namespace qv::fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

[[noreturn]] void stop(const std::string& what) {
  std::fprintf(stderr, "corpus: %s\n", what.c_str());
  std::exit(1);
}

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) stop("cannot write " + path.string());
}

// A database file as its records: the header and the subscriber chunks, cut
// as the writer cuts them.
struct FileRecords {
  bool version1 = false;
  Bytes header;
  std::vector<Bytes> chunks;
};

FileRecords recordsOf(const DatabaseTables& tables, bool version1) {
  FileRecords records;
  records.version1 = version1;
  Bytes& header = records.header;
  for (std::uint16_t count : {tables.subscriberCount, tables.profileCount}) {
    header.push_back(static_cast<std::uint8_t>(count));
    header.push_back(static_cast<std::uint8_t>(count >> 8));
  }
  const auto* block = reinterpret_cast<const std::uint8_t*>(&tables.config);
  if (version1) {
    // The older block that upgrades to this one: the inverse of the moves of
    // upgradeConfigV1, with tone index 7 for the channels in use.
    std::uint8_t older[configV1Size] = {};
    std::memcpy(older, block, 39);
    older[39] = 7;
    std::memcpy(older + 40, block + 39, 140);
    std::memcpy(older + 180, block + 179, 4);
    std::memcpy(older + 184, block + 190, 439);
    std::memcpy(older + 623, block + 661, 15);
    std::memset(older + 638, 0x5A, 20);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i + 1 < configV1Size; ++i) sum += older[i];
    older[configV1Size - 1] = static_cast<std::uint8_t>(-sum);
    header.insert(header.end(), older, older + configV1Size);
  } else {
    header.insert(header.end(), block, block + configSize);
  }
  const auto* profiles = reinterpret_cast<const std::uint8_t*>(tables.profiles.data());
  header.insert(header.end(), profiles, profiles + sizeof(Profile) * tables.profileCount);

  const auto* subscribers =
      reinterpret_cast<const std::uint8_t*>(tables.subscribers.data());
  const std::size_t total = sizeof(Subscriber) * tables.subscriberCount;
  for (std::size_t position = 0; position < total; position += chunkSize) {
    const std::size_t length = std::min(chunkSize, total - position);
    records.chunks.emplace_back(subscribers + position,
                                subscribers + position + length);
  }
  return records;
}

Bytes fileOf(const FileRecords& records) {
  const FormatTag& tag = records.version1 ? formatTagV1 : formatTagV2;
  Bytes file;
  appendRecord(file, tag.data(), tag.size());
  appendRecord(file, records.header.data(),
               static_cast<std::uint16_t>(records.header.size()));
  for (const Bytes& chunk : records.chunks)
    appendRecord(file, chunk.data(), static_cast<std::uint16_t>(chunk.size()));
  appendRecord(file, tag.data(), tag.size());
  return file;
}

Status writeRecords(oqvstr& out, const FileRecords& records) {
  const FormatTag& tag = records.version1 ? formatTagV1 : formatTagV2;
  Status status = out.writeRecord(tag.data(), tag.size());
  if (status == statusOk)
    status = out.writeRecord(records.header.data(),
                             static_cast<std::uint16_t>(records.header.size()));
  for (const Bytes& chunk : records.chunks)
    if (status == statusOk)
      status = out.writeRecord(chunk.data(), static_cast<std::uint16_t>(chunk.size()));
  if (status == statusOk) status = out.writeRecord(tag.data(), tag.size());
  return status;
}

// The input of the framed target that frames into the same file.
Bytes framedInputOf(const FileRecords& records) {
  Bytes input{records.version1 ? shapeVersion1 : std::uint8_t{0}};
  input.insert(input.end(), records.header.begin(), records.header.end());
  for (const Bytes& chunk : records.chunks) {
    input.push_back(static_cast<std::uint8_t>(chunk.size()));
    input.push_back(static_cast<std::uint8_t>(chunk.size() >> 8));
    input.insert(input.end(), chunk.begin(), chunk.end());
  }
  return input;
}

void requireReads(const fs::path& path, const DatabaseTables& expected) {
  auto database = std::make_unique<Database>();
  iqvstr in(path.c_str());
  if (database->readDatabase(in) != statusOk ||
      database->tables.subscriberCount != expected.subscriberCount ||
      database->tables.profileCount != expected.profileCount)
    stop("seed does not read back: " + path.string());
}

struct Seed {
  const char* name;
  void (*fill)(DatabaseTables&);
};

void fillSmall(DatabaseTables& tables) {
  tables.config.createdAt = 0x2A000000;
  std::memcpy(tables.config.systemName, "SITEA", 5);
  tables.config.channelCount = 3;
  tables.config.restrictedTelcoPrefixes[0][0] = 0x90;
  tables.config.overrideTelcoPrefixes[2][0] = 0x12;
  tables.config.overrideTelcoPrefixes[2][1] = 0xA3;
  sealConfig(tables.config);
  tables.profileCount = 2;
  tables.profiles[1].type = 2;
  tables.profiles[1].callLimit = 95;
  tables.profiles[1].restrictedPrefixMask = 0x01;
  tables.profiles[1].overridePrefixMask = 0x04;
  tables.subscriberCount = 3;
  tables.subscribers[0] = {0, 101, 1, 100, 1, 0};
  tables.subscribers[1] = {2, 5822, 12, 4711, 1, 1};
  tables.subscribers[2] = {1, 111110, 7, -1, 0, 1};
}

// Large enough for a second chunk that begins inside a subscriber record.
void fillTwoChunks(DatabaseTables& tables) {
  tables.profileCount = 3;
  tables.profiles[1].type = 1;
  tables.profiles[2].type = 2;
  tables.subscriberCount = 1639;
  for (std::uint16_t i = 0; i < tables.subscriberCount; ++i)
    tables.subscribers[i] = {0, 1 + 67 * i, 5, static_cast<std::int16_t>(i),
                             static_cast<std::uint8_t>(i % 2),
                             static_cast<std::uint8_t>(i % 3)};
}

void fillNoProfiles(DatabaseTables& tables) { tables.profileCount = 0; }

void fillDefault(DatabaseTables&) {}

const Seed seeds[] = {
    {"default", fillDefault},
    {"small", fillSmall},
    {"two-chunks", fillTwoChunks},
    {"no-profiles", fillNoProfiles},
};

void writeDatabaseSeeds(const fs::path& root) {
  const fs::path raw = root / "read_database";
  const fs::path framed = root / "read_framed_database";
  fs::create_directories(raw);
  fs::create_directories(framed);

  for (const Seed& seed : seeds) {
    auto database = std::make_unique<Database>();
    seed.fill(database->tables);
    database->tables.config.createdAt = 0x2A000000;
    sealConfig(database->tables.config);

    for (bool version1 : {false, true}) {
      const std::string name =
          std::string(version1 ? "v1-" : "v2-") + seed.name + ".qv2";
      const FileRecords records = recordsOf(database->tables, version1);
      const Bytes file = fileOf(records);
      // The library writes the seeds: the whole version-2 writer, and the
      // record writer for version 1, which the library no longer writes.
      {
        oqvstr out((raw / name).c_str());
        const Status status = version1 ? writeRecords(out, records)
                                       : database->writeDatabase(out);
        if (status != statusOk) stop("cannot write " + name);
      }
      if (readFile(raw / name) != file) stop("record layout differs: " + name);
      requireReads(raw / name, database->tables);

      const Bytes input = framedInputOf(records);
      if (frameDatabaseFile(input.data(), input.size()) != file)
        stop("framing differs: " + name);
      writeFile(framed / name, input);
    }
  }
}

}  // namespace
}  // namespace qv::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_corpus directory\n");
    return 2;
  }
  qv::fuzz::writeDatabaseSeeds(argv[1]);
  return 0;
}
