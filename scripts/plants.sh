#!/usr/bin/env bash
# Planted faults, by hand, on every build: each patch in tests/plants/ puts
# one known fault into the product (a handle never closed, an uninitialised
# read, a row read from the wrong column, ...) and names the test that must
# catch it and the builds where that test runs. For each build asked for,
# this script applies each patch to a scratch copy of the committed tree
# (build/plants/tree, never the working tree), rebuilds the catching test's
# program there and requires it to fail; the test must pass without the
# patch first, or the plant proves nothing.
#
# A patch starts with three header lines, then the diff:
#   plant: a thread handle never closed
#   test: launch_tests HandleLeak*:LaunchBadInput*      (program, GoogleTest filter)
#   builds: linux win64 win32                           (memcheck: under Valgrind)
#
#   plants.sh                       every plant, on linux, memcheck, win64, win32
#   plants.sh linux win32           only those builds
#   PLANTS=descriptor plants.sh     only the plants whose file name matches
#
# Not part of the test command (it rebuilds); run it by hand and before a
# release, and write its last lines into RELIABILITY.md. It ends with
#   plants: N caught, N missed
# counting each plant once per build it ran on; a patch that no longer
# applies counts as missed, and says so. The Wine builds use the prefix
# scripts/test.sh made (build/wineprefix of this clone).
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
root=$(pwd)
jobs=${JOBS:-$(nproc)}
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(linux memcheck win64 win32)

scratch=$root/build/plants
tree=$scratch/tree
logs=$scratch/logs
export CCACHE_BASEDIR=$tree CCACHE_NOHASHDIR=1

# The committed tree, fresh: a plant must meet the code as it is committed.
rm -rf "$tree" "$logs"
mkdir -p "$tree" "$logs"
git archive HEAD | tar -x -C "$tree" || { echo "plants: cannot copy the tree"; exit 1; }

export WINEPREFIX=$root/build/wineprefix WINEDEBUG=-all
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The Wine programs run in the session test.sh gives them, display and all:
# some plants are caught only by what Wine's shell opens on a display.
# shellcheck source=scripts/wine-session.sh
source scripts/wine-session.sh
wine_started=""
start_wine() {
  [ -n "$wine_started" ] && return 0
  wine_session_start "$logs" || return 1
  wine_started=1
}
trap wine_session_stop EXIT

# The copy lies inside this clone: git must not take it for part of the
# clone's work tree (it would read the patch's paths from the clone's root).
export GIT_CEILING_DIRECTORIES=$scratch
apply() { (cd "$tree" && git apply --whitespace=nowarn "$@"); }

header() { sed -n "s/^$1: *//p" "$2" | head -n 1; }

# The preset a build's programs come from.
preset_of() { case $1 in memcheck) echo memcheck ;; *) echo "$1" ;; esac; }

configured=()
configure() {
  local preset=$1 p
  for p in "${configured[@]}"; do [ "$p" = "$preset" ] && return 0; done
  (cd "$tree" && cmake --preset "$preset" >"$logs/configure-$preset.log" 2>&1) || return 1
  configured+=("$preset")
}

# Runs one program of a build with a filter; 0 when every selected test
# passed. Valgrind's errors count as a failure on the memcheck build.
run_test() {
  local build=$1 program=$2 filter=$3 log=$4 preset dir
  preset=$(preset_of "$build")
  dir=$(dirname "$(find "$tree/build/$preset/tests" -name "$program" -o -name "$program.exe" | head -n 1)")
  [ -d "$dir" ] || { echo "no program $program" >"$log"; return 2; }
  case $build in
    linux) (cd "$dir" && timeout -k 10 600 "./$program" --gtest_filter="$filter") >"$log" 2>&1 ;;
    memcheck)
      (cd "$dir" && timeout -k 10 900 valgrind --tool=memcheck --track-origins=yes --leak-check=full \
        --show-leak-kinds=definite --errors-for-leak-kinds=definite --error-exitcode=99 \
        "./$program" --gtest_filter="$filter") >"$log" 2>&1 ;;
    win64 | win32)
      start_wine || { echo "no Wine session" >"$log"; return 2; }
      (cd "$dir" && timeout -k 10 600 "$tree/scripts/wine-run" "./$program.exe" --gtest_filter="$filter") \
        </dev/null >"$log" 2>&1 ;;
  esac
}

rebuild() {
  local build=$1 program=$2 preset
  preset=$(preset_of "$build")
  configure "$preset" || return 1
  (cd "$tree" && cmake --build --preset "$preset" -j "$jobs" --target "$program") >"$logs/build.log" 2>&1
}

caught=0
missed=0
plants=()
for p in tests/plants/*.patch; do
  [ -n "${PLANTS:-}" ] && [[ $p != *${PLANTS}* ]] && continue
  plants+=("$p")
done

for build in "${builds[@]}"; do
  declare -A baseline=()
  for p in "${plants[@]}"; do
    name=$(basename "$p" .patch)
    read -r program filter <<<"$(header test "$p")"
    case " $(header builds "$p") " in *" $build "*) ;; *) continue ;; esac
    log=$logs/$name-$build.log
    # The test without the plant, once per program and filter.
    key="$program $filter"
    if [ -z "${baseline[$key]:-}" ]; then
      if ! rebuild "$build" "$program"; then
        baseline[$key]="the program does not build without a plant"
      elif run_test "$build" "$program" "$filter" "$logs/$name-$build.unplanted.log" 2>/dev/null; then
        baseline[$key]=passes
      else
        baseline[$key]="fails without a plant ($logs/$name-$build.unplanted.log)"
      fi
    fi
    if [ "${baseline[$key]}" != passes ]; then
      echo "missed  $name on $build: $program ${baseline[$key]}"
      missed=$((missed + 1))
      continue
    fi
    if ! apply "$root/$p" 2>"$log"; then
      echo "missed  $name on $build: the patch no longer applies ($(head -n 1 "$log"))"
      missed=$((missed + 1))
      continue
    fi
    if ! rebuild "$build" "$program"; then
      cp "$logs/build.log" "$log"
      verdict="missed  $name on $build: the planted tree does not build ($log)"
      missed=$((missed + 1))
    elif run_test "$build" "$program" "$filter" "$log" 2>/dev/null; then
      verdict="missed  $name on $build: $program passed with the plant ($log)"
      missed=$((missed + 1))
    else
      failed=$(tr -d '\r' <"$log" | sed -n 's/^\[  FAILED  \] \([A-Za-z][^ ]*\).*/\1/p' | sort -u | wc -l)
      why="$failed failed"
      [ "$failed" -gt 0 ] || why="ended with $(tail -n 1 "$log" | cut -c1-100)"
      [ "$build" = memcheck ] && errors=$(sed -n 's/^==[0-9]*== ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$log" | tail -n 1) &&
        why="$why, ${errors:-?} memcheck errors"
      verdict="caught  $name on $build: $program, $why"
      caught=$((caught + 1))
    fi
    echo "$verdict"
    apply -R "$root/$p" || { echo "plants: cannot take $name back"; exit 1; }
  done
  # The last plant's files rebuilt as committed, for the next build's baseline.
  unset baseline
done
echo "plants: $caught caught, $missed missed"
[ "$missed" -eq 0 ]
