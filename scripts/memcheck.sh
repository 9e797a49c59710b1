#!/usr/bin/env bash
# Reads the sanitizers cannot see: the test programs, built without
# sanitizers (the "memcheck" preset), run under Valgrind's memcheck. It
# reports what AddressSanitizer does not: a branch or a system call on memory
# that was never written (with where that memory came from), as well as bad
# reads and writes, bad frees and blocks definitely lost at exit.
#
# Each program runs from its own folder, as ctest runs it; its Valgrind log
# and its own output are kept in build/memcheck/memcheck-logs/. A program
# with errors, or whose tests fail or crash under Valgrind, has its log
# printed. The last line is the summary:
#   memcheck: N programs, N errors
# (errors as Valgrind counts them: every occurrence, leaks included). Exit
# status 1 when a program had an error or did not pass.
#
# Nothing of the project is suppressed. scripts/memcheck.supp may only hold
# entries for code outside the project (the C library, the loader), each
# with a comment saying why.
#   memcheck.sh                   build, then every program below
#   memcheck.sh settings_tests    build, then only the programs named
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
jobs=${JOBS:-$(nproc)}

# The programs, by folder under build/memcheck/tests/: the add-in's code,
# the substitute host, the host program, the fault campaigns and the
# platform layer's conformance suites. The longest come first, so that the
# runs side by side end together.
programs=(
  faults/faults_tests
  platform/platform_shlwapi_conformance
  events/events_tests
  launch/launch_tests
  velmora-host/velmora_host_tests
  platform/platform_shell32_conformance
  platform/platform_kernel32_conformance
  settings/settings_tests
  hooks/hooks_tests
  atl/atl_tests
  addin/addin_tests
  module/module_tests
  host/host_tests
  platform/platform_oleaut32_conformance
  platform/platform_advapi32_conformance
  platform/platform_ole32_conformance
  platform/platform_crt_conformance
)

# GoogleTest filters, each with its reason; MEMCHECK_UNFILTERED=1 runs
# every test of every program.
declare -A filters=(
  # The host-call campaign (every host call failing in turn) and the
  # re-entry campaign (an event delivered inside every host call) are left
  # out: under Valgrind each takes some ten minutes, more than all the
  # other programs together. The platform-call and allocation campaigns
  # stay (about 40 s and 100 s).
  [faults_tests]='-*HostCallFaultTest.*:*ReentryTest.*'
)
[ "${MEMCHECK_UNFILTERED:-0}" = 1 ] && filters=()

if [ $# -gt 0 ]; then
  chosen=()
  for name in "$@"; do
    found=""
    for p in "${programs[@]}"; do [ "${p##*/}" = "$name" ] && found=$p; done
    [ -n "$found" ] || { echo "memcheck: no program $name"; exit 2; }
    chosen+=("$found")
  done
  programs=("${chosen[@]}")
fi

bash scripts/setup.sh || { echo "memcheck: set-up failed"; exit 1; }
command -v valgrind >/dev/null || { echo "memcheck: valgrind is not installed"; exit 1; }

t0=$(date +%s)
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p build
cmake --preset memcheck >/dev/null || { echo "memcheck: configure failed"; exit 1; }
targets=()
for p in "${programs[@]}"; do targets+=("${p##*/}"); done
cmake --build --preset memcheck -j "$jobs" --target "${targets[@]}" >build/memcheck.build.log 2>&1 \
  || { tail -n 60 build/memcheck.build.log; echo "memcheck: build failed"; exit 1; }
echo "memcheck build: $(( $(date +%s) - t0 ))s"

logs=$root/build/memcheck/memcheck-logs
rm -rf "$logs"
mkdir -p "$logs"

# The exit code Valgrind gives when it found an error, unlike any the
# programs give themselves (GoogleTest's 1 for a failed test, a signal's 128+).
readonly found_errors=99
# A program that hangs under Valgrind must not hang the test command.
readonly limit=${MEMCHECK_TIMEOUT:-900}
supp=""
[ -f scripts/memcheck.supp ] && supp=--suppressions=$root/scripts/memcheck.supp

# Runs one program under memcheck; writes NAME.log (Valgrind), NAME.out (the
# program's output) and NAME.result ("exit-code seconds").
run_one() {
  local program=$1 name=${1##*/} start code filter
  filter=${filters[$name]:-}
  start=$(date +%s)
  (
    cd "build/memcheck/tests/${program%/*}" &&
      timeout -k 10 "$limit" valgrind --tool=memcheck --track-origins=yes \
        --leak-check=full --show-leak-kinds=definite --errors-for-leak-kinds=definite \
        --error-exitcode="$found_errors" ${supp:+"$supp"} --log-file="$logs/$name.log" \
        "./$name" --gtest_brief=1 ${filter:+"--gtest_filter=$filter"} >"$logs/$name.out" 2>&1
  )
  code=$?
  echo "$code $(( $(date +%s) - start ))" >"$logs/$name.result"
}

t1=$(date +%s)
# As many at a time as there are cores, as ctest runs them in the linux
# suite: on Linux the programs share no state (the platform layer's registry
# lives in each process).
for p in "${programs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run_one "$p" &
done
wait

status=0
errors=0
for p in "${programs[@]}"; do
  name=${p##*/}
  read -r code seconds <"$logs/$name.result"
  count=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$logs/$name.log" | tail -n 1)
  if [ -z "$count" ]; then
    # No summary: Valgrind did not see the program to its end.
    echo "$name: did not finish under valgrind (exit code $code after ${seconds}s)"
    tail -n 40 "$logs/$name.out"
    tail -n 40 "$logs/$name.log"
    status=1
    continue
  fi
  errors=$(( errors + count ))
  echo "$name: $count errors (${seconds}s${filters[$name]:+, filter ${filters[$name]}})"
  if [ "$count" -gt 0 ]; then
    cat "$logs/$name.log"
    status=1
  fi
  # Valgrind's own exit code hides the program's when it found errors.
  failed=""
  case $code in
    0 | "$found_errors") grep -q '^\[  FAILED  \]' "$logs/$name.out" && failed="tests failed under valgrind" ;;
    124 | 137) failed="stopped after ${limit}s (MEMCHECK_TIMEOUT)" ;;
    *) failed="tests failed under valgrind (exit code $code)" ;;
  esac
  if [ -n "$failed" ]; then
    echo "$name: $failed"
    tail -n 60 "$logs/$name.out"
    status=1
  fi
done
echo "memcheck run: $(( $(date +%s) - t1 ))s; logs in build/memcheck/memcheck-logs/"
echo "memcheck: ${#programs[@]} programs, $errors errors"
exit $status
