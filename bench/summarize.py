"""Prints the table of bench/run.sh and checks its goals.

Usage: summarize.py WORKDIR CORES ROUNDS. Reads the benchmark and hyperfine JSON
files and the peak-memory lists that run.sh left in WORKDIR. Exit status 1
when a goal is missed.
"""

import json
import statistics
import sys
from pathlib import Path

work = Path(sys.argv[1])
cores = sys.argv[2]
rounds = int(sys.argv[3])

# Goals: whole processes against their baselines, the scramble loops on the
# file of a timed run as a share of that run, peak memory against the smallest
# C++ program, and the per-line cost of the listing at 4096 against 1024.
# The loops are plain C++ and about half as fast again as the bare key
# recurrence; that is shown, not held to a goal, since no user sees it.
SCRAMBLE_SHARE_GOAL = 0.02
PROCESS_GOAL = 1.2
MEMORY_GOAL = 1.5
LINE_GOAL = 1.2

medians = {}
fileBytes = {}
for name in ("qvcore_bench", "upconv_bench", "dblist_bench"):
    data = json.loads((work / f"{name}.json").read_text())
    scale = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    for entry in data["benchmarks"]:
        if entry.get("aggregate_name") == "median":
            medians[entry["run_name"]] = entry["real_time"] * scale[entry["time_unit"]]
            if "file_bytes" in entry:
                fileBytes[entry["run_name"]] = entry["file_bytes"]


def ns(name):
    return medians[name]


failures = []
rows = []


def row(what, value, ratio=None, goal=None):
    verdict = ""
    if goal is not None:
        verdict = "ok" if ratio <= goal else "MISSED"
        if verdict == "MISSED":
            failures.append(what)
    rows.append((what, value, "" if ratio is None else f"{ratio:.2f}",
                 "" if goal is None else f"<= {goal}", verdict))


def rate(bytes_, nanoseconds):
    return f"{bytes_ / nanoseconds * 1e9 / 2**20:,.0f} MiB/s"


for size in (16, 1024, 16384):
    base = ns(f"BM_KeyRecurrence/{size}")
    row(f"key recurrence, {size} bytes", f"{base:,.0f} ns, {rate(size, base)}")
    for label, bench in (("scramble loop", "BM_ScrambleBytes"),
                         ("unscramble loop", "BM_UnscrambleBytes"),
                         ("writeRecord", "BM_WriteRecord"),
                         ("readRecord", "BM_ReadRecord")):
        t = ns(f"{bench}/{size}")
        row(f"  {label} / recurrence", f"{t:,.0f} ns, {rate(size, t)}", t / base)

perByte = ns("BM_KeyRecurrence/16384") / 16384
for label, bench in (("writeDatabase, full, real file", "BM_WriteDatabase"),
                     ("readDatabase, full, real file", "BM_ReadDatabase")):
    t = ns(bench)
    size = fileBytes[bench]
    row(f"{label} / recurrence over its bytes", f"{t / 1e3:,.1f} us, {rate(size, t)}",
        t / (perByte * size))

for label, bench in (("convert, 1100 slots, 1 profile", "BM_ConvertFullImage"),
                     ("convert, 1100 slots, 96 profiles", "BM_ConvertAllProfiles")):
    t = ns(bench)
    row(label, f"{t / 1e3:,.1f} us, {t / 1100:,.0f} ns a slot")

empty = ns("BM_WriteReport/0")
row("writeReport, 0 subscribers (99 profiles)", f"{empty / 1e3:,.1f} us")
perLine = {}
for count in (1024, 4096):
    t = ns(f"BM_WriteReport/{count}")
    perLine[count] = (t - empty) / count
    row(f"writeReport, {count} subscribers", f"{t / 1e3:,.1f} us, {perLine[count]:,.0f} ns a line")
row("  line cost at 4096 / at 1024", "", perLine[4096] / perLine[1024], LINE_GOAL)


def processes(name):
    data = json.loads((work / f"{name}.json").read_text())
    return {r["command"]: r for r in data["results"]}


def roundRatios(program):
    """Median times of program and baseline in each round, and their ratio."""
    results = []
    for r in range(1, rounds + 1):
        timed = processes(f"{program}_process_{r}")
        t, b = timed[program]["median"], timed["baseline"]["median"]
        results.append((t, b, t / b))
    return results


def peak(name):
    values = [int(v) for v in (work / f"{name}.rss").read_text().split()]
    return statistics.median(values)


single = processes("single_process")
minimal = single["minimal"]["median"]
streamFloor = single["stream-floor"]["median"]
row("minimal C++ program", f"{minimal * 1e3:.2f} ms, {peak('minimal'):,.0f} KiB")
row("file-stream floor program", f"{streamFloor * 1e3:.2f} ms, {peak('stream-floor'):,.0f} KiB")
for program, baseline, copy in (("upconv", "cp image, cat .QV2", "cp image"),
                                ("dblist", "cp database, cat .TXT", "cp database")):
    timed = roundRatios(program)
    t = statistics.median(r[0] for r in timed)
    b = statistics.median(r[1] for r in timed)
    ratio = statistics.median(r[2] for r in timed)
    row(f"{program} / baseline ({baseline})", f"{t * 1e3:.2f} ms vs {b * 1e3:.2f} ms",
        ratio, PROCESS_GOAL)
    row(f"  ratio in each round", " ".join(f"{r[2]:.2f}" for r in timed))
    alone = single[program]["median"]
    row(f"  {program} alone / {copy} alone", f"{alone * 1e3:.2f} ms vs "
        f"{single[copy]['median'] * 1e3:.2f} ms", alone / single[copy]["median"])
    row(f"  {program} alone / minimal C++ program", "", alone / minimal)
    rss = peak(program)
    row(f"  {program} peak memory / minimal C++ program", f"{rss:,.0f} KiB",
        rss / peak("minimal"), MEMORY_GOAL)
    row(f"  {program} peak memory / file-stream floor", "", rss / peak("stream-floor"))

# What the scramble loops cost a user: scrambling the database file that
# upconv writes in the timed runs, unscrambling the full database that dblist
# reads there (the largest a database can be), against a whole run.
for program, label, bench, file in (
        ("upconv", "scramble", "BM_ScrambleBytes", work / "upconv" / "REF.QV2"),
        ("dblist", "unscramble", "BM_UnscrambleBytes", work / "dblist" / "FULL.QV2")):
    size = file.stat().st_size
    loop = ns(f"{bench}/16384") / 16384 * size
    run = statistics.median(r[0] for r in roundRatios(program)) * 1e9
    row(f"{label} of its database file ({size:,} bytes) / {program} run",
        f"{loop / 1e3:,.1f} us", loop / run, SCRAMBLE_SHARE_GOAL)

widths = [max(len(r[i]) for r in rows) for i in range(5)]
print(f"\nmachine: {cores} cores (nproc); times are medians, wall clock; "
      f"process ratios: median of {rounds} rounds")
print(f"{'what':<{widths[0]}}  {'measured':<{widths[1]}}  {'ratio':>{max(widths[2], 5)}}  "
      f"{'goal':<{widths[3]}}  ")
for r in rows:
    print(f"{r[0]:<{widths[0]}}  {r[1]:<{widths[1]}}  {r[2]:>{max(widths[2], 5)}}  "
          f"{r[3]:<{widths[3]}}  {r[4]}")
if failures:
    print("\ngoals missed: " + "; ".join(f.strip() for f in failures))
    sys.exit(1)
print("\nall goals met")
