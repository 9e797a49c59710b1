#!/usr/bin/env bash
# The benchmarks: what an update costs as the user's list grows. Builds the
# "bench" preset (Linux, Release, no sanitizers), runs every benchmark
# against the substitute host and writes, in build/bench/results/:
#   benchmarks.json  Google Benchmark's own output
#   ratios.md        a table per benchmark: time per operation at each
#                    length, and time(10N)/time(N)
#   benchmarks.png   time against length, log-log
# Each benchmark runs three times and the report takes the median: the
# machine may be busy with other work. Extra arguments go to the benchmark
# program (--benchmark_filter=update, --benchmark_repetitions=1 ...).
# Not part of the test command: timings are no pass or fail.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}

bash scripts/setup.sh --bench

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p build
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs" >build/bench.build.log 2>&1 \
  || { tail -n 60 build/bench.build.log; echo "bench build failed"; exit 1; }

results=build/bench/results
mkdir -p "$results"
build/bench/benchmarks/velmora_benchmarks \
  --benchmark_repetitions=3 --benchmark_display_aggregates_only=true \
  --benchmark_out="$results/benchmarks.json" --benchmark_out_format=json "$@"
python3 scripts/bench_report.py "$results/benchmarks.json" "$results"
echo "bench: $results/ratios.md, $results/benchmarks.png"
