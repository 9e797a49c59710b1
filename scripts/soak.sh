#!/usr/bin/env bash
# The soak run (tests/stress/soak.cpp): builds the `soak` preset (g++,
# Release, no sanitizers, so that resident memory is the program's own) and
# sends one add-in object a million events from a host that keeps changing
# its settings and answers. Prints resident memory at the start, every
# 100,000 events, at the peak and at the end, and the host objects and
# kernel handles before and after; fails when memory grew after the
# warm-up, a count did not end where it started, or an event gave a result
# no host answer excuses. Not part of the test command: it takes minutes.
#
#   scripts/soak.sh [events] [seed]     (1000000, 1)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p build
cmake --preset soak >/dev/null || { echo "soak: configure failed"; exit 1; }
cmake --build --preset soak -j "${JOBS:-2}" --target velmora_soak >build/soak.build.log 2>&1 \
  || { tail -n 40 build/soak.build.log; echo "soak: build failed"; exit 1; }
# Its temporary folder (a little file system) goes where a run ended by a
# signal cannot leave it in /tmp.
export TMPDIR=$root/build/soak/tmp
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"
build/soak/tests/stress/velmora_soak "${1:-1000000}" "${2:-1}" 2>&1 | tee build/soak/soak.log
exit "${PIPESTATUS[0]}"
