#!/usr/bin/env bash
# The summary of one suite, after ctest ran it:
#   suite-summary.sh NAME BUILD_DIR
# Every test ctest knows in BUILD_DIR is counted, not only the reports that
# were written. A GoogleTest program is expected to write the XML report
# named by its --gtest_output argument; one that wrote none (a crash, a
# sanitizer's abort, a timeout, a Wine start failure) counts as one failed
# test, by name. One that wrote its report and still failed in ctest's eyes
# (LeakSanitizer reports at exit, after the report; a crash in tear-down)
# counts one more failure. A test that writes no report by design (the
# layering probes) counts as one test, passed or failed as ctest saw it.
#
# ctest's own verdicts come from its JUnit file, BUILD_DIR/ctest-results.xml
# (ctest --output-junit, as scripts/test.sh runs it); without that file a
# test that writes no report counts as failed.
#
# Output: one line per failure, "failed: NAME PROGRAM [Suite.Case]: why",
# then the suite's line last:
#   NAME: N passed, N failed, N skipped[; no report from PROGRAM, ...]
set -uo pipefail
[ $# -eq 2 ] || { echo "usage: suite-summary.sh NAME BUILD_DIR" >&2; exit 2; }
name=$1 dir=$2
junit=$dir/ctest-results.xml

# name<TAB>report path (empty for a test that writes none), one test a line.
# The Windows programs name their report as Wine sees it, on drive Z:.
listing=$(ctest --test-dir "$dir" --show-only=json-v1 2>/dev/null |
  jq -r '.tests[] | [.name, ((.command // [])[] | select(startswith("--gtest_output=xml:")) | ltrimstr("--gtest_output=xml:") | ltrimstr("Z:")) // ""] | @tsv') ||
  { echo "failed: $name: ctest lists no tests in $dir"; echo "$name: 0 passed, 1 failed, 0 skipped; no test list"; exit 0; }

# ctest's verdict of one test: run (passed), fail, notrun, or nothing.
verdict() {
  [ -f "$junit" ] || return 0
  sed -n "s/^[[:space:]]*<testcase name=\"$1\" .* status=\"\([a-z]*\)\".*/\1/p" "$junit" | head -n 1
}

passed=0 failed=0 skipped=0
missing=()
while IFS=$'\t' read -r test report; do
  [ -n "$test" ] || continue
  seen=$(verdict "$test")
  if [ -z "$report" ]; then
    if [ "$seen" = run ]; then
      passed=$(( passed + 1 ))
    else
      failed=$(( failed + 1 ))
      echo "failed: $name $test: ${seen:-no verdict} in ctest"
    fi
    continue
  fi
  if [ ! -f "$report" ]; then
    failed=$(( failed + 1 ))
    missing+=("$test")
    echo "failed: $name $test: wrote no report (it crashed, was stopped by a sanitizer or a timeout, or did not start; its output is in ctest's log)"
    continue
  fi
  read -r tests failures disabled errors < <(sed -n 's/.*<testsuites tests="\([0-9]*\)" failures="\([0-9]*\)" disabled="\([0-9]*\)" errors="\([0-9]*\)".*/\1 \2 \3 \4/p' "$report" | head -n 1)
  if [ -z "${tests:-}" ]; then
    failed=$(( failed + 1 ))
    missing+=("$test")
    echo "failed: $name $test: its report is not a GoogleTest report ($report)"
    continue
  fi
  skip=$(grep -c '<skipped' "$report" || true)
  passed=$(( passed + tests - failures - errors - disabled - skip ))
  failed=$(( failed + failures + errors ))
  skipped=$(( skipped + skip ))
  # The failed cases, by name: a <failure> belongs to the <testcase> before it.
  awk -v prefix="failed: $name $test" '
    /<testcase / {
      n = $0; sub(/.*<testcase name="/, "", n); sub(/".*/, "", n)
      c = $0; sub(/.* classname="/, "", c); sub(/".*/, "", c)
      reported = 0
    }
    /<failure / && !reported { print prefix " " c "." n; reported = 1 }
  ' "$report"
  if [ -n "$seen" ] && [ "$seen" != run ] && [ "$(( failures + errors ))" -eq 0 ]; then
    failed=$(( failed + 1 ))
    echo "failed: $name $test: failed in ctest after a report without failures (a leak reported at exit, a crash in tear-down; its output is in ctest's log)"
  fi
done <<<"$listing"

line="$name: $passed passed, $failed failed, $skipped skipped"
[ ${#missing[@]} -eq 0 ] || line+="; no report from ${missing[*]}"
echo "$line"
