#!/usr/bin/env bash
# The fuzzer (tests/stress/event_fuzzer.cpp): builds the `fuzz` preset with
# Debian's clang (libFuzzer, AddressSanitizer, UBSan), installing clang
# first if it is missing, then runs one campaign:
#
#   scripts/fuzz.sh replay           every saved input (tests/stress/corpus) and
#                                    every seed once
#   scripts/fuzz.sh smoke [seconds]  a bounded run from the saved corpus and the
#                                    seeds (60 s);
#                                    what it adds goes to build/fuzz/smoke-corpus
#   scripts/fuzz.sh long [runs]      the long campaign, one job, until `runs`
#                                    executions (10,000,000) shared by FUZZ_WORKERS
#                                    processes (1); its corpus grows in
#                                    build/fuzz/long-corpus, crashes land in
#                                    build/fuzz/artifacts, each worker's log in
#                                    build/fuzz/long-logs
#
# The seeds are the host program's examples (examples/*.json), written as
# the fuzzer's bytes by the build (tests/stress/fuzz_seeds.cpp) into
# build/fuzz/tests/stress/seeds.
#
# A finding is reproduced with
#   build/fuzz/tests/stress/velmora_event_fuzzer <input file>
# Paths given to the fuzzer must be absolute: it works in a temporary folder
# of its own.
#
# Exit status 77, with one line saying why, when clang or its fuzzing runtime
# cannot be installed here; the test command reports that as skipped.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mode=${1:-smoke}
jobs=${JOBS:-2}

have_clang() {
  command -v clang++ >/dev/null 2>&1 &&
    [ -n "$(find /usr/lib/llvm-*/lib/clang -name FuzzedDataProvider.h 2>/dev/null | head -n 1)" ] &&
    [ -n "$(find /usr/lib/llvm-*/lib/clang -name 'libclang_rt.fuzzer-x86_64.a' 2>/dev/null | head -n 1)" ]
}

if ! have_clang; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo -n"
  echo "fuzz: installing clang and its runtimes (libFuzzer, sanitizers)"
  { $sudo apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends clang libclang-rt-dev; } \
    >/dev/null 2>&1
  if ! have_clang; then
    echo "fuzz: SKIPPED: clang with libFuzzer could not be installed on this machine"
    exit 77
  fi
fi

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p build
cmake --preset fuzz >/dev/null || { echo "fuzz: configure failed"; exit 1; }
cmake --build --preset fuzz -j "$jobs" --target velmora_event_fuzzer >build/fuzz.build.log 2>&1 \
  || { tail -n 40 build/fuzz.build.log; echo "fuzz: build failed"; exit 1; }

fuzzer=$root/build/fuzz/tests/stress/velmora_event_fuzzer
corpus=$root/tests/stress/corpus
seeds=$root/build/fuzz/tests/stress/seeds
# Recording each allocation's stack cost a quarter or more of an execution, and
# filling each new block another few per cent; neither changes what is
# detected. A finding is replayed with the defaults for the whole stack.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=1:max_malloc_fill_size=0:quarantine_size_mb=32:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p build/fuzz/artifacts
# The fuzzer's temporary folders (its little file system): a run ended by a
# signal leaves its folder behind, so each campaign clears its own.
export TMPDIR=$root/build/fuzz/tmp-$mode
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"

case $mode in
  replay)
    files=("$corpus"/*)
    seed_files=("$seeds"/*)
    "$fuzzer" -runs=1 "${files[@]}" "${seed_files[@]}" >build/fuzz/replay.log 2>&1
    status=$?
    [ $status -eq 0 ] || tail -n 60 build/fuzz/replay.log
    echo "fuzz replay: ${#files[@]} saved inputs and ${#seed_files[@]} seeds, $([ $status -eq 0 ] && echo passed || echo FAILED)"
    exit $status
    ;;
  smoke)
    seconds=${2:-60}
    rm -rf build/fuzz/smoke-corpus && mkdir -p build/fuzz/smoke-corpus
    "$fuzzer" -max_total_time="$seconds" -entropic=0 -max_len=2048 -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$root/build/fuzz/artifacts/" "$root/build/fuzz/smoke-corpus" "$corpus" "$seeds" \
      >build/fuzz/smoke.log 2>&1
    status=$?
    [ $status -eq 0 ] || tail -n 60 build/fuzz/smoke.log
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' build/fuzz/smoke.log)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' build/fuzz/smoke.log)
    echo "fuzz smoke: ${runs:-0} executions in ${seconds} s (${rate:-0}/s), $([ $status -eq 0 ] && echo passed || echo FAILED)"
    exit $status
    ;;
  long)
    runs=${2:-10000000}
    # FUZZ_WORKERS processes (1 by default) share the campaign's corpus, each
    # running its share of the executions; libFuzzer reloads what the others
    # add. They are started here rather than with -jobs, whose logs would go
    # to the fuzzer's working folder, a temporary one removed when it ends.
    workers=${FUZZ_WORKERS:-1}
    share=$(((runs + workers - 1) / workers))
    mkdir -p build/fuzz/long-corpus build/fuzz/long-logs
    rm -f build/fuzz/long-logs/fuzz-*.log
    pids=()
    for ((i = 0; i < workers; i++)); do
      "$fuzzer" -runs="$share" -entropic=0 -max_len=2048 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$root/build/fuzz/artifacts/" "$root/build/fuzz/long-corpus" "$corpus" "$seeds" \
        >"build/fuzz/long-logs/fuzz-$i.log" 2>&1 &
      pids+=($!)
    done
    status=0
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    logs=(build/fuzz/long-logs/fuzz-*.log)
    for log in "${logs[@]}"; do grep -E '^#[0-9]+ +(pulse|DONE)' "$log" | tail -n 1; done
    grep '^stat::' "${logs[@]}"
    total=$(sed -n 's/^.*stat::number_of_executed_units: *//p' "${logs[@]}" | awk '{ n += $1 } END { print n + 0 }')
    echo "fuzz long: $total executions over $workers worker(s), $([ $status -eq 0 ] && echo passed || echo FAILED)"
    exit $status
    ;;
  *)
    echo "usage: scripts/fuzz.sh replay | smoke [seconds] | long [runs]" >&2
    exit 2
    ;;
esac
