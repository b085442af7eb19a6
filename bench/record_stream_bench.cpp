// Throughput of the record scramble against the key recurrence alone, and of
// whole records written to and read from a real file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "db/record_stream.h"
#include "db/scramble.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

// Record data sizes: a short record, a typical header, a full chunk.
void recordSizes(benchmark::internal::Benchmark* b) {
  b->Arg(16)->Arg(1024)->Arg(16384);
}

std::vector<std::uint8_t> sampleBytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  std::uint32_t x = 0x2545F491;
  for (std::uint8_t& byte : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    byte = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

// The floor of any scramble or unscramble: each key depends on the one
// before, through a rotation and an addition of the byte.
std::uint16_t keyRecurrence(std::uint16_t key, const std::uint8_t* bytes,
                            std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    key = static_cast<std::uint16_t>(rotateKey(key) + bytes[i]);
  return key;
}

void BM_KeyRecurrence(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::vector<std::uint8_t> bytes = sampleBytes(count);
  std::uint16_t key = recordSeed;
  for (auto _ : state) {
    key = keyRecurrence(key, bytes.data(), count);
    benchmark::DoNotOptimize(key);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_KeyRecurrence)->Apply(recordSizes);

void BM_ScrambleBytes(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> bytes = sampleBytes(count);
  std::uint16_t key = recordSeed;
  for (auto _ : state) {
    scrambleBytes(key, bytes.data(), count);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScrambleBytes)->Apply(recordSizes);

void BM_UnscrambleBytes(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint8_t> bytes = sampleBytes(count);
  std::uint16_t key = recordSeed;
  for (auto _ : state) {
    unscrambleBytes(key, bytes.data(), count);
    benchmark::DoNotOptimize(bytes.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnscrambleBytes)->Apply(recordSizes);

// Records go to a real file, which is rewound after about 1 MiB so that the
// page cache, not the disk, takes them; the rewind is part of the cost.
constexpr std::size_t rewindAfter = 1 << 20;

void BM_WriteRecord(benchmark::State& state) {
  const auto length = static_cast<std::uint16_t>(state.range(0));
  const std::vector<std::uint8_t> data = sampleBytes(length);
  testing::TempDir dir;
  const std::string path = dir.file("records.bin");
  oqvstr out(path.c_str());
  std::size_t written = 0;
  for (auto _ : state) {
    if (out.writeRecord(data.data(), length) != statusOk) {
      state.SkipWithError("writeRecord failed");
      break;
    }
    written += length + 6u;
    if (written >= rewindAfter) {
      out.seekp(0);
      written = 0;
    }
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteRecord)->Apply(recordSizes);

void BM_ReadRecord(benchmark::State& state) {
  const auto length = static_cast<std::uint16_t>(state.range(0));
  const std::vector<std::uint8_t> data = sampleBytes(length);
  testing::TempDir dir;
  const std::string path = dir.file("records.bin");
  const std::size_t records = rewindAfter / (length + 6u) + 1;
  {
    oqvstr out(path.c_str());
    for (std::size_t i = 0; i < records; ++i)
      if (out.writeRecord(data.data(), length) != statusOk) std::abort();
  }
  iqvstr in(path.c_str());
  std::vector<std::uint8_t> destination(length);
  std::size_t read = 0;
  for (auto _ : state) {
    std::uint16_t got = 0;
    if (in.readRecord(destination.data(), length, got) != statusOk ||
        got != length) {
      state.SkipWithError("readRecord failed");
      break;
    }
    if (++read == records) {
      in.seekg(0);
      read = 0;
    }
  }
  benchmark::DoNotOptimize(destination.data());
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadRecord)->Apply(recordSizes);

}  // namespace
}  // namespace qv
