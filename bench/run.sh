#!/usr/bin/env bash
# Builds the benchmarks (preset "bench", flags as the release build), runs
# them, times both programs as whole processes beside baselines, prints
# every figure and ratio, and exits 1 when a goal is missed (2 when a tool
# is missing). Not part of the test command: timings are not tests.
set -euo pipefail
cd "$(dirname "$0")/.."

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x /usr/bin/time ] || missing+=(time)
[ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "bench/run.sh needs: ${missing[*]} (apt-get install ${missing[*]})" >&2
    exit 2
  fi
fi

echo "== building (preset bench)"
cmake --preset bench >/dev/null
cmake --build --preset bench >/dev/null

build=build/bench
work=$(mktemp -d "${TMPDIR:-/tmp}/qvbench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Repetitions of the benchmarks of one program run in random order, so that
# a change in the machine's load does not fall on one of them alone.
echo "== benchmarks (10 repetitions each, medians)"
for program in qvcore_bench upconv_bench dblist_bench; do
  "$build/bench/$program" --benchmark_repetitions=10 --benchmark_min_time=0.1 \
    --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/$program.json" --benchmark_out_format=json \
    >"$work/$program.log" 2>&1 || { cat "$work/$program.log" >&2; exit 1; }
done

echo "== whole processes"
upconv=$(realpath "$build/upconv/upconv")
dblist=$(realpath "$build/dblist/dblist")
minimal=$(realpath "$build/bench/minimal_program")
streamFloor=$(realpath "$build/bench/minimal_stream_program")
mkdir "$work/upconv" "$work/dblist"
"$build/bench/make_bench_inputs" "$work/upconv"
mv "$work/upconv/FULL.QV2" "$work/dblist/FULL.QV2"

# The baselines read the same input bytes and write an output of the size
# the program writes, copied from a reference output made here.
(cd "$work/upconv" && "$upconv" FULL.410 conv 2>/dev/null && cp CONV.QV2 REF.QV2)
(cd "$work/dblist" && "$dblist" FULL 2>/dev/null && cp FULL.TXT REF.TXT)

# Each program beside its baseline, with a shell as the baselines need one;
# hyperfine subtracts the shell's own start from every command. Five rounds,
# each timing both, so that a change in the machine's load between the two
# falls on both. Then, without a shell, the programs beside single
# processes and the floor programs. Warnings (short commands, outliers) go
# to the log.
rounds=5
runs=60
for round in $(seq $rounds); do
  (cd "$work/upconv" && hyperfine --style none --warmup 5 --runs $runs \
    --export-json "$work/upconv_process_$round.json" \
    -n upconv "$upconv FULL.410 conv" \
    -n baseline "cp FULL.410 COPY.410 && cat REF.QV2 > OUT.QV2") 2>>"$work/hyperfine.log"
  (cd "$work/dblist" && hyperfine --style none --warmup 5 --runs $runs \
    --export-json "$work/dblist_process_$round.json" \
    -n dblist "$dblist FULL" \
    -n baseline "cp FULL.QV2 COPY.QV2 && cat REF.TXT > OUT.TXT") 2>>"$work/hyperfine.log"
done
(cd "$work/upconv" && hyperfine --style none -N --warmup 20 --runs 200 \
  --export-json "$work/single_process.json" \
  -n upconv "$upconv FULL.410 conv" -n "cp image" "cp FULL.410 COPY.410" \
  -n dblist "$dblist ../dblist/FULL" -n "cp database" "cp ../dblist/FULL.QV2 COPY.QV2" \
  -n minimal "$minimal" -n stream-floor "$streamFloor") 2>>"$work/hyperfine.log"

# Peak resident memory in KiB, one line a run.
peak() {
  local directory=$1 out=$2
  shift 2
  for _ in $(seq 21); do
    (cd "$directory" && /usr/bin/time -f "%M" -a -o "$out" "$@" >/dev/null 2>&1)
  done
}
peak "$work/upconv" "$work/upconv.rss" "$upconv" FULL.410 conv
peak "$work/dblist" "$work/dblist.rss" "$dblist" FULL
peak "$work" "$work/minimal.rss" "$minimal"
peak "$work" "$work/stream-floor.rss" "$streamFloor"
# Every run must have written what the first one did; the database differs
# only in its creation time, so its size is compared.
cmp -s "$work/dblist/REF.TXT" "$work/dblist/FULL.TXT" ||
  { echo "dblist wrote a different listing on a later run" >&2; exit 1; }
[ "$(stat -c %s "$work/upconv/REF.QV2")" = "$(stat -c %s "$work/upconv/CONV.QV2")" ] ||
  { echo "upconv wrote a file of another size on a later run" >&2; exit 1; }

python3 bench/summarize.py "$work" "$(nproc)" "$rounds"
