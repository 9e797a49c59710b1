#!/usr/bin/env bash
# The test command: set-up, the three builds, then three suites: linux
# (sanitizers on), wine64 (the win64 build under Wine) and wine32 (the win32
# deliverable, as it ships, under Wine), and one summary line per suite; and
# the memcheck pass (the Linux test programs without sanitizers under
# Valgrind), the differential mode, the release package and its installer,
# and the fuzzer, a line each.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}

stage() { printf '\n== %s\n' "$*"; }
elapsed() { printf '%ds' $(( $(date +%s) - $1 )); }

t0=$(date +%s)
stage "set-up"
bash scripts/setup.sh || { echo "set-up failed"; exit 1; }
echo "set-up: $(elapsed "$t0")"

# Every clone builds from nothing; ccache makes that cheap when the paths it
# hashes are relative to the clone (CI clones into a new folder each time).
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1

mkdir -p build
for preset in linux win64 win32; do
  t=$(date +%s)
  stage "build $preset"
  cmake --preset "$preset" >/dev/null || { echo "configure $preset failed"; exit 1; }
  cmake --build --preset "$preset" -j "$jobs" >"build/$preset.build.log" 2>&1 \
    || { tail -n 60 "build/$preset.build.log"; echo "build $preset failed"; exit 1; }
  echo "build $preset: $(elapsed "$t")"
done

# The summary of one suite (scripts/suite-summary.sh): its failures, each on
# a line, kept for the end of the run, and its line. Every program ctest was
# to run is counted, the ones that wrote no report (a crash) as failed.
failures=()
summarise() {
  local out
  out=$(bash scripts/suite-summary.sh "$1" "$2")
  summaries+=("$(tail -n 1 <<<"$out")")
  while IFS= read -r f; do failures+=("$f"); done < <(head -n -1 <<<"$out")
}

status=0
summaries=()

t=$(date +%s)
stage "linux suite"
rm -rf build/linux/test-results build/linux/ctest-results.xml
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --preset linux -j "$jobs" --output-junit "$root/build/linux/ctest-results.xml" || status=1
echo "linux suite: $(elapsed "$t")"
summarise linux build/linux

# The same programs without sanitizers under Valgrind's memcheck, for what
# AddressSanitizer cannot see: reads of memory that was never written.
t=$(date +%s)
stage "memcheck"
JOBS=$jobs bash scripts/memcheck.sh 2>&1 | tee build/memcheck.log
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
memcheck=$(tail -n 1 build/memcheck.log)
echo "memcheck pass: $(elapsed "$t")"

# One WoW64 prefix for both Wine suites: Wine's 64-bit loader runs the win64
# programs and hands the win32 ones to its 32-bit side.
t=$(date +%s)
stage "wine prefix"
export WINEPREFIX=$root/build/wineprefix
export WINEDEBUG=-all
# shellcheck source=scripts/wine-session.sh
source scripts/wine-session.sh
wine_session_start build || status=1
trap wine_session_stop EXIT
echo "wine prefix: $(elapsed "$t")"

t=$(date +%s)
stage "wine64 suite"
rm -rf build/win64/test-results build/win64/ctest-results.xml
ctest --preset win64 -j "$jobs" --output-junit "$root/build/win64/ctest-results.xml" || status=1
echo "wine64 suite: $(elapsed "$t")"
summarise wine64 build/win64

# A kernel without 32-bit support cannot run the deliverable's programs at
# all: probe it once with Wine's own 32-bit loader (a tiny i386 program) and
# say so loudly rather than fail. Where it runs, the suite must pass.
t=$(date +%s)
stage "wine32 suite"
if /usr/lib/wine/wine --version </dev/null >/dev/null 2>&1; then
  rm -rf build/win32/test-results build/win32/ctest-results.xml
  ctest --preset win32 -j "$jobs" --output-junit "$root/build/win32/ctest-results.xml" || status=1
  summarise wine32 build/win32
else
  echo "!!"
  echo "!! wine32 NOT RUN: this kernel refuses 32-bit code (Wine's 32-bit loader"
  echo "!! does not start), so the deliverable's test programs cannot run here."
  echo "!!"
  summaries+=("wine32: not run (this machine runs no 32-bit code)")
fi
echo "wine32 suite: $(elapsed "$t")"

# What the add-in opens through Wine's shell, for a person to see. The suites
# close what their tests open, so the picture comes from a step of its own:
# the host program plays scripts/shell-display.json (the shell's places and a
# text file marked for launching) with the deliverable on the virtual display,
# and the screen is saved while all that is open. What it opened lives until
# the server is ended after the differential mode.
t=$(date +%s)
stage "display"
if [ -n "${DISPLAY:-}" ]; then
  preset=win32
  /usr/lib/wine/wine --version </dev/null >/dev/null 2>&1 || preset=win64
  host_dir=build/$preset/tools/velmora-host
  printf 'Opened by the add-in through the shell.\r\n' >"$host_dir/velmora-display.txt"
  (cd "$host_dir" && timeout 120 "$wine" velmora-host.exe --dll velmora.dll "Z:$root/scripts/shell-display.json") \
    </dev/null >build/wine-display.log 2>&1 || { echo "the host program failed (build/wine-display.log)"; status=1; }
  sleep 2  # the windows' first painting
  if xwd -root -silent -display "$DISPLAY" | convert xwd:- build/wine-display.png; then
    echo "display: build/wine-display.png, what opened it in build/wine-display.log"
  else
    echo "display: no screenshot"
    status=1
  fi
fi
unset DISPLAY
echo "display: $(elapsed "$t")"

# The platform layer against Wine on generated inputs: any difference not
# listed as a known deviation fails.
t=$(date +%s)
stage "differential"
differential=$(bash scripts/differential.sh) || status=1
echo "differential: $(elapsed "$t")"
"$wineserver" -k >/dev/null 2>&1 || true

# The release: the package made again from a copy of the tree in another
# folder must be the same bytes, and the installer must round trip under
# Wine's msiexec in a prefix of its own (scripts/release-test.sh).
t=$(date +%s)
stage "release"
bash scripts/release-test.sh 2>&1 | tee build/release-test.log
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
release=$(tail -n 1 build/release-test.log)
echo "release: $(elapsed "$t")"

# The fuzzer: every saved input replayed, then a bounded run from them. It
# needs clang; where clang cannot be installed it says so and is skipped.
t=$(date +%s)
stage "fuzz"
fuzz=()
for step in replay "smoke ${FUZZ_SMOKE_SECONDS:-60}"; do
  # shellcheck disable=SC2086 # the step carries its argument
  bash scripts/fuzz.sh $step >build/fuzz-step.log 2>&1
  code=$?
  line=$(tail -n 1 build/fuzz-step.log)
  fuzz+=("$line")
  [ "$code" -eq 77 ] && break
  if [ "$code" -ne 0 ]; then
    cat build/fuzz-step.log
    status=1
  fi
done
echo "fuzz: $(elapsed "$t")"

stage "summary ($(elapsed "$t0") in all)"
# Every failed test of the suites, by name (a program that wrote no report
# among them), above the lines; the suites' lines come last, one a suite.
if [ ${#failures[@]} -gt 0 ]; then
  printf '%s\n' "${failures[@]}"
  echo
fi
printf '%s\n' "$differential"
printf '%s\n' "$release"
printf '%s\n' "${fuzz[@]}"
printf '%s\n' "${summaries[@]}"
printf '%s\n' "$memcheck"
case "${summaries[*]}" in
  *" 0 passed"*) echo "a suite ran no test"; status=1 ;;
esac
exit $status
