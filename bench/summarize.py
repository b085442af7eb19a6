"""Prints the table of bench/run.sh and checks its goals.

Usage: summarize.py RESULTS CORES PAIRS RUNS. Reads the benchmark and hyperfine JSON
files, the peak-memory lists and the load averages that run.sh left in
RESULTS. Exit status 1 when a goal is missed.
"""

import json
import statistics
import sys
from pathlib import Path

work = Path(sys.argv[1])
cores = sys.argv[2]
pairs = int(sys.argv[3])
runs = int(sys.argv[4])

# Goals: each program's wall time and peak memory against the floor
# program's; the scramble loops on the file of a timed run as a share of
# that run; the cost of a listing line at 4096 subscribers against 1024, of
# a slot at 1100 slots against 550, and of a slot with 96 distinct profiles
# against one. The loops are plain C++ and about half as fast again as the
# bare key recurrence; that is shown, not held to a goal, since no user
# sees it.
SCRAMBLE_SHARE_GOAL = 0.02
PROCESS_GOAL = 1.15
MEMORY_GOAL = 1.5
LINE_GOAL = 1.2
PROFILE_GOAL = 1.3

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

emptyImage = ns("BM_Convert/0/1")
row("convert, 0 slots", f"{emptyImage / 1e3:,.1f} us")
perSlot = {}
for slots, profiles in ((550, 1), (1100, 1), (550, 96), (1100, 24), (1100, 96)):
    t = ns(f"BM_Convert/{slots}/{profiles}")
    perSlot[slots, profiles] = (t - emptyImage) / slots
    row(f"convert, {slots} slots, {profiles} profiles",
        f"{t / 1e3:,.1f} us, {perSlot[slots, profiles]:,.0f} ns a slot")
row("  slot cost at 1100 / at 550 (1 profile)", "",
    perSlot[1100, 1] / perSlot[550, 1], LINE_GOAL)
row("  slot cost at 1100 / at 550 (96 profiles)", "",
    perSlot[1100, 96] / perSlot[550, 96], LINE_GOAL)
row("  slot cost with 96 profiles / with 1 (1100 slots)", "",
    perSlot[1100, 96] / perSlot[1100, 1], PROFILE_GOAL)

empty = ns("BM_WriteReport/0")
row("writeReport, 0 subscribers (99 profiles)", f"{empty / 1e3:,.1f} us")
perLine = {}
for count in (1024, 4096):
    t = ns(f"BM_WriteReport/{count}")
    perLine[count] = (t - empty) / count
    row(f"writeReport, {count} subscribers", f"{t / 1e3:,.1f} us, {perLine[count]:,.0f} ns a line")
row("  line cost at 4096 / at 1024", "", perLine[4096] / perLine[1024], LINE_GOAL)


def pairFigures(program):
    """Per pair: median wall time and mean CPU time of program and floor."""
    figures = []
    for i in range(1, pairs + 1):
        data = json.loads((work / f"{program}_pair_{i}.json").read_text())
        timed = {r["command"]: r for r in data["results"]}
        p, f = timed[program], timed["floor"]
        figures.append({"wall": (p["median"], f["median"]),
                        "cpu": (p["user"] + p["system"], f["user"] + f["system"])})
    return figures


def peak(name):
    values = [int(v) for v in (work / f"{name}.rss").read_text().split()]
    return statistics.median(values)


def spread(ratios):
    return (f"median {statistics.median(ratios):.2f}, "
            f"range {min(ratios):.2f} to {max(ratios):.2f}")


for program, output in (("upconv", "the .QV2 file"), ("dblist", "the listing")):
    figures = pairFigures(program)
    for kind, label in (("wall", "wall time"), ("cpu", "CPU time")):
        ratios = [p / f for p, f in (x[kind] for x in figures)]
        own = statistics.median(x[kind][0] for x in figures)
        base = statistics.median(x[kind][1] for x in figures)
        goal = PROCESS_GOAL if kind == "wall" else None
        row(f"{program} / floor, {label}", f"{own * 1e3:.2f} ms vs {base * 1e3:.2f} ms",
            statistics.median(ratios), goal)
        row(f"  ratio over {len(ratios)} pairs", spread(ratios))
    rss, floorRss = peak(program), peak(f"{program}-floor")
    row(f"{program} / floor, peak memory", f"{rss:,.0f} KiB vs {floorRss:,.0f} KiB",
        rss / floorRss, MEMORY_GOAL)

# What the scramble loops cost a user: scrambling the database file that
# upconv writes in the timed runs, unscrambling the full database that dblist
# reads there (the largest a database can be), against a whole run.
for program, label, bench, file in (
        ("upconv", "scramble", "BM_ScrambleBytes", work / "upconv" / "REF.QV2"),
        ("dblist", "unscramble", "BM_UnscrambleBytes", work / "dblist" / "FULL.QV2")):
    size = file.stat().st_size
    loop = ns(f"{bench}/16384") / 16384 * size
    run = statistics.median(x["wall"][0] for x in pairFigures(program)) * 1e9
    row(f"{label} of its database file ({size:,} bytes) / {program} run",
        f"{loop / 1e3:,.1f} us", loop / run, SCRAMBLE_SHARE_GOAL)

load = [(work / f"load-{when}").read_text().split()[0] for when in ("before", "after")]
widths = [max(len(r[i]) for r in rows) for i in range(5)]
print(f"\nmachine: {cores} cores (nproc), load average {load[0]} before and "
      f"{load[1]} after; all runs on one processor; benchmark times are "
      f"medians of 10 repetitions; process ratios are taken in each of "
      f"{pairs} pairs (program and floor in turn, {runs} runs each)")
print(f"{'what':<{widths[0]}}  {'measured':<{widths[1]}}  {'ratio':>{max(widths[2], 5)}}  "
      f"{'goal':<{widths[3]}}  ")
for r in rows:
    print(f"{r[0]:<{widths[0]}}  {r[1]:<{widths[1]}}  {r[2]:>{max(widths[2], 5)}}  "
          f"{r[3]:<{widths[3]}}  {r[4]}")
if failures:
    print("\ngoals missed: " + "; ".join(f.strip() for f in failures))
    sys.exit(1)
print("\nall goals met")
