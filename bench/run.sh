#!/usr/bin/env bash
# Usage: bench/run.sh [PAIRS]
#
# Builds the benchmarks (preset "bench": the release preset's flags and
# linking, so that the programs timed are the ones packaged), runs
# them, then times upconv and dblist as whole processes against the floor
# program (bench/safe_write_floor.c: the same safe replacement and nothing
# else), prints every figure and ratio, and exits 1 when a goal is missed
# (2 when a tool is missing or PAIRS is below 15). Not part of the test
# command: timings are not tests.
#
# Everything runs on one processor (QV_BENCH_CPU, else the last one), so the
# program and the floor meet the same caches and the same neighbours. A pair
# times the program and the floor one after the other, in turn which goes
# first; the ratio of each pair is taken, and the table gives the median and
# the range over all pairs. The raw figures stay in the folder the script
# names at the end, so an outlier can be looked at.
set -euo pipefail
cd "$(dirname "$0")/.."

pairs=${1:-21}
if ! [[ $pairs =~ ^[0-9]+$ ]] || [ "$pairs" -lt 15 ]; then
  echo "bench/run.sh: at least 15 pairs, not '$pairs'" >&2
  exit 2
fi

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
command -v taskset >/dev/null || missing+=(util-linux)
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
# A folder of this run's own, made exclusively and private: nothing in it
# was put there by anyone else.
mkdir -p "$build/results"
results=$(mktemp -d "$(realpath "$build")/results/$(date +%Y%m%d-%H%M%S)-XXXXXX")
cpu=${QV_BENCH_CPU:-$(($(nproc) - 1))}
pin=(taskset -c "$cpu")
cat /proc/loadavg >"$results/load-before"

# Repetitions of the benchmarks of one program run in random order, so that
# a change in the machine's load does not fall on one of them alone.
echo "== benchmarks on processor $cpu (10 repetitions each, medians)"
for program in qvcore_bench upconv_bench dblist_bench; do
  "${pin[@]}" "$build/bench/$program" --benchmark_repetitions=10 \
    --benchmark_min_time=0.1 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$results/$program.json" --benchmark_out_format=json \
    >"$results/$program.log" 2>&1 || { cat "$results/$program.log" >&2; exit 1; }
done

echo "== whole processes against the floor, $pairs pairs on processor $cpu"
upconv=$(realpath "$build/upconv/upconv")
dblist=$(realpath "$build/dblist/dblist")
floor=$(realpath "$build/bench/safe_write_floor")
mkdir "$results/upconv" "$results/dblist"
"$build/bench/make_bench_inputs" "$results/upconv"
mv "$results/upconv/FULL.QV2" "$results/dblist/FULL.QV2"

# The floor reads the same input and writes as many bytes as the program,
# taken from a first run of each program.
(cd "$results/upconv" && "$upconv" FULL.410 conv 2>/dev/null && cp CONV.QV2 REF.QV2)
(cd "$results/dblist" && "$dblist" FULL 2>/dev/null && cp FULL.TXT REF.TXT)
upconvBytes=$(stat -c %s "$results/upconv/REF.QV2")
dblistBytes=$(stat -c %s "$results/dblist/REF.TXT")

runs=30
pair() {  # pair NAME DIRECTORY PROGRAM-COMMAND FLOOR-COMMAND
  local name=$1 directory=$2 program=$3 floorCommand=$4
  for i in $(seq "$pairs"); do
    local first=(-n "$name" "$program") second=(-n floor "$floorCommand")
    if [ $((i % 2)) -eq 0 ]; then
      first=(-n floor "$floorCommand") second=(-n "$name" "$program")
    fi
    (cd "$directory" && "${pin[@]}" hyperfine -N --style none --warmup 5 \
      --runs $runs --export-json "$results/${name}_pair_$i.json" \
      "${first[@]}" "${second[@]}") 2>>"$results/hyperfine.log" >/dev/null
  done
}
pair upconv "$results/upconv" "$upconv FULL.410 conv" \
  "$floor FULL.410 FLOOR.QV2 $upconvBytes"
pair dblist "$results/dblist" "$dblist FULL" \
  "$floor FULL.QV2 FLOOR.TXT $dblistBytes"

# Peak resident memory in KiB, one line a run.
peak() {
  local directory=$1 out=$2
  shift 2
  for _ in $(seq 11); do
    (cd "$directory" && "${pin[@]}" /usr/bin/time -f "%M" -a -o "$out" "$@" \
      >/dev/null 2>&1)
  done
}
peak "$results/upconv" "$results/upconv.rss" "$upconv" FULL.410 conv
peak "$results/upconv" "$results/upconv-floor.rss" "$floor" FULL.410 FLOOR.QV2 "$upconvBytes"
peak "$results/dblist" "$results/dblist.rss" "$dblist" FULL
peak "$results/dblist" "$results/dblist-floor.rss" "$floor" FULL.QV2 FLOOR.TXT "$dblistBytes"
cat /proc/loadavg >"$results/load-after"

# Every run must have written what the first one did; the database differs
# only in its creation time, so its size is compared.
cmp -s "$results/dblist/REF.TXT" "$results/dblist/FULL.TXT" ||
  { echo "dblist wrote a different listing on a later run" >&2; exit 1; }
[ "$(stat -c %s "$results/upconv/CONV.QV2")" = "$upconvBytes" ] ||
  { echo "upconv wrote a file of another size on a later run" >&2; exit 1; }

status=0
python3 bench/summarize.py "$results" "$(nproc)" "$pairs" "$runs" >"$results/summary.txt" ||
  status=$?
cat "$results/summary.txt"
echo "raw figures: $results"
exit $status
