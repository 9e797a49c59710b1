#!/usr/bin/env bash
# The deliverable on the real runtime: the win32 velmora.dll played by
# velmora-host under Wine's 32-bit side, beside two references on the same
# scenarios: the floor add-in (floor_addin.dll, a test DLL that makes
# exactly the host calls and system calls the add-in made, recorded from a
# play of the add-in with --record-floor, and nothing else: what any add-in
# making those calls pays) and the do-nothing add-in (idle_addin.dll, which
# answers every event S_OK at once: the host's side of a call).
#
#   bash scripts/bench-wine.sh            N = 10, 100, 1000
#   BENCH_N="10 100" bash scripts/bench-wine.sh
#   BENCH_ROUNDS=20 bash scripts/bench-wine.sh   rounds per play
#   BENCH_PASSES=5 bash scripts/bench-wine.sh    plays per add-in and scenario
#
# Scenarios (scripts/bench_wine_scenarios.py): an update of N command rows,
# of N file rows, the launch pass over N running processes, and a
# business-process run with a component of N files. Each is played once
# untimed to record the floor's calls (<scenario>.floor), then with
# --repeat, --quiet and --json by each add-in, the three in turn, pass
# after pass (the order reversed every other pass), so that the load the
# machine carries meanwhile falls on the three alike; every event is timed
# around the add-in's call alone, and the report takes the times of all
# passes together. Writes build/bench-wine/results/: the floor lists, the
# JSON reports (<scenario>.<add-in>.<pass>.json), and table.md
# (scripts/bench_wine_report.py).
# Not part of the test command: timings are no pass or fail.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}
sizes=${BENCH_N:-10 100 1000}
rounds=${BENCH_ROUNDS:-10}
passes=${BENCH_PASSES:-3}
# At most this many processes in the launch case: each is a Wine process
# of its own, tens of megabytes.
launch_most=${BENCH_LAUNCH_MOST:-100}
# The launch case's rounds: the N processes the first round starts keep
# Wine's server busy while they start up, and the rounds that follow at once
# wait on it (some 10 ms each at N = 100); its medians are taken from a
# play long enough to be mostly past that.
launch_rounds=${BENCH_LAUNCH_ROUNDS:-40}

bash scripts/setup.sh

export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p build
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs" --target velmora-host velmora idle_addin floor_addin velmora_target_program \
  >build/bench-wine.build.log 2>&1 || { tail -n 60 build/bench-wine.build.log; echo "win32 build failed"; exit 1; }

host_dir=$root/build/win32/tools/velmora-host
for file in velmora.dll idle_addin.dll floor_addin.dll velmora_target_program.exe; do
  [ -f "$host_dir/$file" ] || { echo "bench-wine: $host_dir/$file is missing"; exit 1; }
done

# A prefix of its own, and one persistent server for every run: each
# process start then costs a fraction of what a fresh server costs.
export WINEPREFIX=$root/build/wineprefix-bench WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
fi
# Refused when a server of this prefix runs already: that one serves as well.
/usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 || true
trap '/usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT

work=$root/build/bench-wine
results=$work/results
rm -rf "$work/scenarios" "$results"
mkdir -p "$work/files" "$results"
windows() { echo "Z:${1//\//\\}"; }
# shellcheck disable=SC2086  # the sizes are separate arguments
python3 scripts/bench_wine_scenarios.py "$work/scenarios" "$work/files" "$(windows "$work/files")" $sizes

idle_class='{948CDB3A-BBF7-4F70-9243-84A01EB5A176}'
floor_class='{24C2E89B-5CD3-40D1-99F6-977218802988}'
play() {  # scenario file, report name ("record": the floor's recording), velmora-host arguments...
  local scenario=$1 addin=$2
  shift 2
  local name
  name=$(basename "$scenario" .json)
  local out=$results/$name.$addin.json
  local started=$SECONDS
  if ! /usr/lib/wine/wine64 "$host_dir/velmora-host.exe" --json --quiet --end-launched --repeat "$play_rounds" "$@" \
      "$(windows "$scenario")" >"$out" 2>"$results/$name.$addin.err"; then
    echo "bench-wine: $name ($addin) failed:"; cat "$results/$name.$addin.err"; exit 1
  fi
  echo "  $name ($addin): $((SECONDS - started)) s"
}
# The floor's list of a scenario: recorded from the same number of rounds,
# in a play of its own, so that the add-in's timed play records nothing.
floor_list() { echo "$results/$(basename "$1" .json).floor"; }

echo "bench-wine: $passes passes of $rounds rounds per scenario and add-in, N = $sizes"
for n in $sizes; do
  for scenario in "$work/scenarios/"*"-$n.json"; do
    play_rounds=$rounds
    case $(basename "$scenario") in
      launch-*)
        [ "$n" -le "$launch_most" ] || { echo "  $(basename "$scenario" .json): left out (BENCH_LAUNCH_MOST=$launch_most)"; continue; }
        play_rounds=$launch_rounds ;;
    esac
    play "$scenario" record --dll "$(windows "$host_dir/velmora.dll")" --record-floor "$(windows "$(floor_list "$scenario")")"
    for pass in $(seq "$passes"); do
      order="velmora floor idle"
      [ $((pass % 2)) -eq 1 ] || order="idle floor velmora"
      for addin in $order; do
        case $addin in
          velmora) play "$scenario" "velmora.$pass" --dll "$(windows "$host_dir/velmora.dll")" ;;
          floor) VELMORA_FLOOR_LIST=$(windows "$(floor_list "$scenario")") \
            play "$scenario" "floor.$pass" --dll "$(windows "$host_dir/floor_addin.dll")" --class "$floor_class" ;;
          idle) play "$scenario" "idle.$pass" --dll "$(windows "$host_dir/idle_addin.dll")" --class "$idle_class" ;;
        esac
      done
    done
  done
done

{
  echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n1), $(nproc) cores, $(free -g | awk '/^Mem:/ {print $2}') GB;" \
    "$(/usr/lib/wine/wine64 --version), win32 Release velmora.dll under Wine's 32-bit side;" \
    "$passes passes of $rounds rounds per scenario and add-in ($launch_rounds for the launch case)."
  echo
  python3 scripts/bench_wine_report.py "$results"
} >"$results/table.md"
cat "$results/table.md"
echo "bench-wine: $results/table.md"
