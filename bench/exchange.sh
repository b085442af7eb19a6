#!/usr/bin/env bash
# Times qvdb export and qvdb import as whole processes on a full database
# (4096 subscribers, 99 profiles) against the tools they stand beside:
# export (JSON, CSV) against dblist on the same file, import (JSON, CSV)
# against upconv on a full image. Each pair is timed together in every
# round, on one pinned core, so that a change in the machine's load falls
# on both; the summary gives the median and the range of the per-round
# ratios. Exits 1 when a goal is missed (export 1.5, import 2 times).
#   bench/exchange.sh [ROUNDS] [CORE]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-7}
core=${2:-0}
for tool in hyperfine taskset python3; do
  command -v "$tool" >/dev/null || { echo "bench/exchange.sh needs $tool" >&2; exit 2; }
done

echo "== building (preset bench)"
cmake --preset bench >/dev/null
cmake --build --preset bench --target qvdb upconv dblist make_bench_inputs >/dev/null

build=build/bench
work=$(mktemp -d "${TMPDIR:-/tmp}/qvexchange.XXXXXX")
trap 'rm -rf "$work"' EXIT
qvdb=$(realpath "$build/qvdb/qvdb")
upconv=$(realpath "$build/upconv/upconv")
dblist=$(realpath "$build/dblist/dblist")
"$build/bench/make_bench_inputs" "$work"

# The inputs of the imports are the exports of the full database, and each
# import must give back that database.
cd "$work"
"$qvdb" export FULL.QV2 -o full.json
for table in subscribers profiles prefixes; do
  "$qvdb" export FULL.QV2 --format csv --table "$table" -o "$table.csv"
done
"$qvdb" import full.json -o JSON.QV2
"$qvdb" import --subscribers subscribers.csv --profiles profiles.csv \
  --prefixes prefixes.csv --base FULL.QV2 -o CSV.QV2
cmp FULL.QV2 JSON.QV2 && cmp FULL.QV2 CSV.QV2

pin=(taskset -c "$core")
for round in $(seq "$rounds"); do
  "${pin[@]}" hyperfine --style none -N --warmup 10 --runs 50 \
    --export-json "export_$round.json" \
    -n dblist "$dblist FULL" \
    -n "export json" "$qvdb export FULL.QV2 -o out.json" \
    -n "export csv" "$qvdb export FULL.QV2 --format csv -o out.csv" 2>>hyperfine.log
  "${pin[@]}" hyperfine --style none -N --warmup 10 --runs 50 \
    --export-json "import_$round.json" \
    -n upconv "$upconv FULL.410 conv" \
    -n "import json" "$qvdb import full.json -o OUT.QV2" \
    -n "import csv" "$qvdb import --subscribers subscribers.csv --profiles profiles.csv --prefixes prefixes.csv --base FULL.QV2 -o OUT.QV2" \
    2>>hyperfine.log
done

python3 - "$work" "$rounds" <<'PY'
import json, statistics, sys
from pathlib import Path
work, rounds = Path(sys.argv[1]), int(sys.argv[2])
goals = {"export json": ("export", "dblist", 1.5), "export csv": ("export", "dblist", 1.5),
         "import json": ("import", "upconv", 2.0), "import csv": ("import", "upconv", 2.0)}
missed = False
print(f"{'command':12} {'median ms':>9} {'reference':>9} {'ratio':>6} {'range':>13}  goal")
for name, (kind, reference, goal) in goals.items():
    ratios, times, refs = [], [], []
    for r in range(1, rounds + 1):
        results = {x["command"]: x["median"] for x in
                   json.loads((work / f"{kind}_{r}.json").read_text())["results"]}
        ratios.append(results[name] / results[reference])
        times.append(results[name])
        refs.append(results[reference])
    ratio = statistics.median(ratios)
    missed |= ratio > goal
    print(f"{name:12} {statistics.median(times)*1e3:9.2f} {statistics.median(refs)*1e3:9.2f} "
          f"{ratio:6.2f} {min(ratios):6.2f}-{max(ratios):<6.2f} {goal} "
          f"({reference}, {rounds} rounds)")
sys.exit(1 if missed else 0)
PY
