#!/usr/bin/env python3
"""The tables of the Wine benchmark (scripts/bench-wine.sh), in Markdown:
per scenario, event and N, the add-in's median, 95th percentile and longest
time, the do-nothing add-in's median and 95th percentile beside them, and
the difference of the medians (the add-in's own time); then the growth of
that difference per tenfold N.

usage: bench_wine_report.py RESULTS_DIR
RESULTS_DIR holds <case>-<N>.velmora.json and <case>-<N>.idle.json, the
JSON reports of velmora-host --repeat.
"""
import glob
import json
import os
import re
import sys

# Growth above this is flagged: a tenfold list should cost at most about
# ten times as much.
GOAL = 11.0


def load(results):
    """{(case, n): {addin: {event: summary}}}"""
    table = {}
    for path in glob.glob(os.path.join(results, "*.json")):
        match = re.fullmatch(r"(.+)-(\d+)\.(velmora|idle)\.json", os.path.basename(path))
        if not match:
            continue
        case, n, addin = match.group(1), int(match.group(2)), match.group(3)
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
        failed = sorted({e["event"] + " " + e["hr_name"] for e in report["events"]
                         if e["hr_name"] not in ("S_OK", "S_FALSE")})
        events = {row["event"]: dict(row, failed=failed) for row in report["times"]["events"]}
        table.setdefault((case, n), {})[addin] = events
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
    print("| scenario | event | N | add-in median | add-in p95 | add-in max | do-nothing median | do-nothing p95 |"
          " add-in's own (median difference) |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    own = {}
    notes = []
    for case in cases:
        for n in sizes:
            runs = table.get((case, n))
            if not runs or "velmora" not in runs:
                continue
            for event, row in runs["velmora"].items():
                if event == "SetRack":
                    continue  # handed over once, before the rounds
                idle = runs.get("idle", {}).get(event)
                difference = row["median_ms"] - idle["median_ms"] if idle else None
                own[(case, event, n)] = difference
                print(f"| {case} | {event} | {n:,} | {ms(row['median_ms'])} | {ms(row['p95_ms'])} | "
                      f"{ms(row['max_ms'])} | {ms(idle['median_ms'] if idle else None)} | "
                      f"{ms(idle['p95_ms'] if idle else None)} | {ms(difference)} |")
                if row["failed"]:
                    notes.append(f"{case}-{n}: events that did not answer S_OK: {', '.join(row['failed'])}")
    print()
    print("Times in milliseconds.")
    for note in sorted(set(notes)):
        print(f"- {note}")
    print()
    steps = [n for n in sizes if n // 10 in sizes]
    print("| scenario | event | " + " | ".join(f"{n // 10:,} → {n:,}" for n in steps) + " |")
    print("|---|---|" + "---:|" * len(steps))
    for case, event in sorted({(c, e) for c, e, _ in own}):
        cells = []
        for n in steps:
            now, before = own.get((case, event, n)), own.get((case, event, n // 10))
            if now is None or before is None or before <= 0:
                cells.append("-")
                continue
            ratio = now / before
            cells.append(f"{ratio:.1f}" + (" **above goal**" if ratio > GOAL else ""))
        print(f"| {case} | {event} | " + " | ".join(cells) + " |")
    print()
    print("Growth: the add-in's own time at N over that at N/10.")


if __name__ == "__main__":
    main()
