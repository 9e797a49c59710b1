#!/usr/bin/env python3
"""Turns Google Benchmark's JSON output into the tables and the plot of
BENCHMARKS.md: per benchmark, the time of one operation at each length of
the list and the growth time(10N)/time(N); and a log-log plot of time
against length, drawn by gnuplot.

usage: bench_report.py <benchmarks.json> <output folder>
"""
import json
import os
import shutil
import subprocess
import sys

# Growth above this from N = 100 on is flagged: a tenfold list should cost
# no more than about ten times as much.
GOAL = 11.0


def split_name(name):
    """'update/command/mode2/first/1000/iterations:5/manual_time' ->
    ('update/command/mode2/first', 1000)"""
    family, length = [], None
    for part in name.split("/"):
        if part.isdigit() and length is None:
            length = int(part)
        elif ":" in part or part == "manual_time":
            continue
        else:
            family.append(part)
    return "/".join(family), length


def to_microseconds(value, unit):
    return value * {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[unit]


def collect(path):
    """The time of each benchmark at each length: the median of the
    repetitions when the run repeated them (a busy machine delays a few),
    else the one run's mean."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    single, median = {}, {}
    for run in data["benchmarks"]:
        if run.get("error_occurred"):
            continue
        family, length = split_name(run["run_name"] if "run_name" in run else run["name"])
        if length is None:
            continue
        time = to_microseconds(run["real_time"], run["time_unit"])
        if run.get("run_type") == "aggregate":
            if run.get("aggregate_name") == "median":
                median.setdefault(family, {})[length] = time
        else:
            single.setdefault(family, {})[length] = time
    families = {family: median.get(family, times) for family, times in single.items()}
    return data.get("context", {}), families


def format_time(us):
    if us >= 1000:
        return f"{us / 1000:.2f} ms"
    return f"{us:.1f} µs"


def ratio_text(times, n):
    if n not in times or n // 10 not in times:
        return "-"
    value = times[n] / times[n // 10]
    flag = " **above goal**" if value > GOAL and n // 10 >= 100 else ""
    return f"{value:.1f}{flag}"


def summary(families):
    """One row per benchmark: its growth at each tenfold step."""
    lengths = sorted({n for times in families.values() for n in times})
    steps = [n for n in lengths if n // 10 in lengths]
    lines = ["| benchmark | " + " | ".join(f"{n // 10:,} → {n:,}" for n in steps) + " |",
             "|---|" + "---:|" * len(steps)]
    for family, times in families.items():
        lines.append(f"| {family} | " + " | ".join(ratio_text(times, n) for n in steps) + " |")
    return "\n".join(lines) + "\n"


def shares(families):
    """The add-in's own time (the update against the silent tree) beside the
    same update against the recording tree."""
    lines = ["| update | N | silent tree | recording tree | add-in's share |", "|---|---:|---:|---:|---:|"]
    for family, silent in families.items():
        if not family.startswith("update-silent/"):
            continue
        recording = families.get("update/" + family[len("update-silent/"):], {})
        for n in sorted(silent):
            if n in recording:
                lines.append(f"| {family[len('update-silent/'):]} | {n:,} | {format_time(silent[n])} | "
                             f"{format_time(recording[n])} | {100 * silent[n] / recording[n]:.0f} % |")
    return "\n".join(lines) + "\n"


def tables(families):
    lines = []
    for family, times in families.items():
        lengths = sorted(times)
        lines.append(f"### {family}\n")
        lines.append("| N | time per operation | time(N) / time(N/10) |")
        lines.append("|---:|---:|---:|")
        for n in lengths:
            lines.append(f"| {n:,} | {format_time(times[n])} | {ratio_text(times, n)} |")
        lines.append("")
    return "\n".join(lines)


def plot(families, folder):
    data_file = os.path.join(folder, "benchmarks.dat")
    names = list(families)
    with open(data_file, "w", encoding="utf-8") as f:
        for family in names:
            f.write(f'"{family}"\n')
            for n in sorted(families[family]):
                f.write(f"{n} {families[family][n]}\n")
            f.write("\n\n")
    if not shutil.which("gnuplot"):
        print("bench_report: gnuplot missing, no plot", file=sys.stderr)
        return
    png = os.path.join(folder, "benchmarks.png")
    series = ", ".join(
        f"'{data_file}' index {i} using 1:2 with linespoints title columnheader(1)" for i in range(len(names))
    )
    script = f"""
set terminal pngcairo size 900,640 font ',8'
set output '{png}'
set logscale xy
set xlabel 'N (rows, entries, components or files)'
set ylabel 'time per operation (µs)'
set key outside right top
set grid
plot {series}
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    context, families = collect(sys.argv[1])
    folder = sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "ratios.md"), "w", encoding="utf-8") as f:
        f.write(f"Run on {context.get('host_name', '?')}, {context.get('num_cpus', '?')} CPUs at "
                f"{context.get('mhz_per_cpu', '?')} MHz, {context.get('date', '?')}.\n\n")
        f.write("## Growth, time(N) / time(N/10)\n\n" + summary(families) + "\n")
        f.write("## The add-in's share\n\n" + shares(families) + "\n")
        f.write("## Time per operation\n\n" + tables(families))
    plot(families, folder)


if __name__ == "__main__":
    main()
