#!/usr/bin/env python3
"""The tables of the Wine benchmark (scripts/bench-wine.sh), in Markdown:
per scenario, event and N, the median and 95th percentile of the add-in, of
the floor add-in (exactly the calls the add-in made, nothing else) and of
the do-nothing add-in side by side, and the ratio add-in / floor of the
medians; then the growth per tenfold N of the add-in and of the floor.

usage: bench_wine_report.py RESULTS_DIR
RESULTS_DIR holds <case>-<N>.<add-in>.<pass>.json (add-in: velmora, floor
or idle), the JSON reports of velmora-host --repeat; the times of every
pass of an add-in are taken together.
"""
import glob
import json
import math
import os
import re
import sys

# The goals, for the update's command and file rows: the add-in at most
# this many times the floor, and its growth per tenfold N within this
# fraction of the floor's own growth.
RATIO_GOAL = 1.5
GROWTH_GOAL = 0.10
GOAL_CASES = ("update-command", "update-file")
ADDINS = ("velmora", "floor", "idle")


def median(times):
    """The middle time; with an even count, the mean of the middle two (as velmora-host)."""
    times = sorted(times)
    middle = len(times) // 2
    return times[middle] if len(times) % 2 else (times[middle - 1] + times[middle]) / 2


def p95(times):
    """Nearest rank: the smallest time that 95 % of the times do not exceed (as velmora-host)."""
    times = sorted(times)
    return times[max(0, math.ceil(0.95 * len(times)) - 1)]


def load(results):
    """{(case, n): {addin: {event: summary}}}, the passes of an add-in together."""
    times = {}
    failed = {}
    for path in glob.glob(os.path.join(results, "*.json")):
        match = re.fullmatch(r"(.+)-(\d+)\.(velmora|floor|idle)\.\d+\.json", os.path.basename(path))
        if not match:
            continue
        key = (match.group(1), int(match.group(2)), match.group(3))
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
        for event in report["events"]:
            if event["hr_name"] not in ("S_OK", "S_FALSE"):
                failed.setdefault(key, set()).add(event["event"] + " " + event["hr_name"])
            times.setdefault(key, {}).setdefault(event["event"], []).append(event["time_ms"])
    table = {}
    for (case, n, addin), events in times.items():
        summaries = {event: {"median_ms": median(t), "p95_ms": p95(t), "count": len(t),
                             "failed": sorted(failed.get((case, n, addin), []))}
                     for event, t in events.items()}
        table.setdefault((case, n), {})[addin] = summaries
    return table


def ms(value):
    if value is None:
        return "-"
    if value >= 100:
        return f"{value:.0f}"
    if value >= 1:
        return f"{value:.2f}"
    return f"{value:.3f}"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    table = load(sys.argv[1])
    cases = sorted({case for case, _ in table})
    sizes = sorted({n for _, n in table})
    print("| scenario | event | N | add-in median | add-in p95 | floor median | floor p95 | do-nothing median |"
          " do-nothing p95 | add-in / floor |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    medians = {}
    notes = []
    for case in cases:
        for n in sizes:
            runs = table.get((case, n))
            if not runs or "velmora" not in runs:
                continue
            for event, row in runs["velmora"].items():
                if event == "SetRack":
                    continue  # handed over once, before the rounds
                cells = []
                for addin in ADDINS:
                    other = runs.get(addin, {}).get(event)
                    cells += [ms(other["median_ms"] if other else None), ms(other["p95_ms"] if other else None)]
                    if other:
                        medians[(case, event, n, addin)] = other["median_ms"]
                        if other["failed"]:
                            notes.append(f"{case}-{n} ({addin}): events that did not answer S_OK: "
                                         f"{', '.join(other['failed'])}")
                floor = medians.get((case, event, n, "floor"))
                ratio = row["median_ms"] / floor if floor else None
                flag = ""
                if ratio is not None and case in GOAL_CASES and ratio > RATIO_GOAL:
                    flag = " **above goal**"
                print(f"| {case} | {event} | {n:,} | " + " | ".join(cells) + " | " +
                      (f"{ratio:.2f}{flag}" if ratio is not None else "-") + " |")
    print()
    print("Times in milliseconds; add-in / floor is the ratio of the medians.")
    for note in sorted(set(notes)):
        print(f"- {note}")
    print()
    steps = [n for n in sizes if n // 10 in sizes]
    print("| scenario | event | " + " | ".join(f"{n // 10:,} → {n:,} add-in / floor" for n in steps) + " |")
    print("|---|---|" + "---:|" * len(steps))
    for case, event in sorted({(c, e) for c, e, _, a in medians if a == "velmora"}):
        cells = []
        for n in steps:
            growth = {}
            for addin in ("velmora", "floor"):
                now, before = medians.get((case, event, n, addin)), medians.get((case, event, n // 10, addin))
                growth[addin] = now / before if now and before else None
            if growth["velmora"] is None or growth["floor"] is None:
                cells.append("-")
                continue
            off = growth["velmora"] / growth["floor"] - 1
            flag = " **above goal**" if case in GOAL_CASES and abs(off) > GROWTH_GOAL else ""
            cells.append(f"{growth['velmora']:.1f} / {growth['floor']:.1f} ({off:+.0%}){flag}")
        print(f"| {case} | {event} | " + " | ".join(cells) + " |")
    print()
    print("Growth: the median at N over that at N/10, of the add-in and of the floor; in brackets how far the "
          "add-in's growth is from the floor's.")


if __name__ == "__main__":
    main()
