#!/usr/bin/env bash
# The suite summary against the real ctest: a fixture suite of stand-in
# programs, one for each way a program can end (a report with a failed and a
# skipped case, no report at all, a clean report and a failing exit, a report
# that is not GoogleTest's, a report-less test passing and failing), run by
# ctest as scripts/test.sh runs a suite; the summary must count every one
# and name every failure.
#   suite_summary_test.sh PATH_TO_SUITE_SUMMARY
set -uo pipefail
summary=${1:?usage: suite_summary_test.sh PATH_TO_SUITE_SUMMARY}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# The stand-in program: KIND, then GoogleTest's report argument if any.
cat >"$dir/program.sh" <<'PROGRAM'
kind=$1
report=${2#--gtest_output=xml:}
write() {
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<testsuites tests="%s" failures="%s" disabled="0" errors="0" name="AllTests">\n%s</testsuites>\n' "$@" >"$report"
}
case $kind in
  failed-case)
    write 3 1 '  <testsuite name="Suite" tests="3" failures="1">
    <testcase name="Passes" status="run" result="completed" classname="Suite" />
    <testcase name="Broken" status="run" result="completed" classname="Suite">
      <failure message="x" type=""><![CDATA[x]]></failure>
    </testcase>
    <testcase name="Skips" status="run" result="skipped" classname="Suite">
      <skipped message="no display"><![CDATA[no display]]></skipped>
    </testcase>
  </testsuite>
'
    exit 1 ;;
  dies) kill -SEGV $$ ;;
  leaks-at-exit)
    write 1 0 '  <testsuite name="Suite" tests="1" failures="0">
    <testcase name="Passes" status="run" result="completed" classname="Suite" />
  </testsuite>
'
    exit 1 ;;
  garbled) echo "not a report" >"$report" ;;
  probe-passes) exit 0 ;;
  probe-fails) exit 1 ;;
esac
PROGRAM

{
  for kind in failed-case dies leaks-at-exit garbled; do
    echo "add_test($kind \"/bin/sh\" \"$dir/program.sh\" \"$kind\" \"--gtest_output=xml:$dir/results/$kind.xml\")"
  done
  for kind in probe-passes probe-fails; do
    echo "add_test($kind \"/bin/sh\" \"$dir/program.sh\" \"$kind\")"
  done
} >"$dir/CTestTestfile.cmake"
mkdir -p "$dir/results"

status=0
check() {  # what, expected, actual
  [ "$2" = "$3" ] && return 0
  printf 'FAILED: %s\n--- expected\n%s\n--- got\n%s\n' "$1" "$2" "$3"
  status=1
}

ctest --test-dir "$dir" --output-junit "$dir/ctest-results.xml" >"$dir/ctest.log" 2>&1
check "the suite" "$(cat <<EXPECTED
failed: fixture failed-case Suite.Broken
failed: fixture dies: wrote no report (it crashed, was stopped by a sanitizer or a timeout, or did not start; its output is in ctest's log)
failed: fixture leaks-at-exit: failed in ctest after a report without failures (a leak reported at exit, a crash in tear-down; its output is in ctest's log)
failed: fixture garbled: its report is not a GoogleTest report ($dir/results/garbled.xml)
failed: fixture probe-fails: fail in ctest
fixture: 3 passed, 5 failed, 1 skipped; no report from dies garbled
EXPECTED
)" "$(bash "$summary" fixture "$dir")"

# Without ctest's verdicts, a report-less test cannot be said to have passed.
rm "$dir/ctest-results.xml"
check "without ctest's verdicts" "fixture: 2 passed, 5 failed, 1 skipped; no report from dies garbled" \
  "$(bash "$summary" fixture "$dir" | tail -n 1)"

[ $status -eq 0 ] && echo "suite summary: every way of ending counted"
exit $status
