#!/usr/bin/env bash
# The main command: set-up, the win32 DLL and the host program (only what
# changed), a Wine prefix with the DLL registered by Wine's 32-bit regsvr32,
# then one scenario played under 32-bit Wine and its report printed.
#
#   bash scripts/run.sh [SCENARIO] [velmora-host options...]
#
# Without a scenario it plays examples/record-launch.json. The options go
# to velmora-host (--json, --trace); the processes the add-in launches are
# ended once the report is made, so nothing is left running in the prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scenario=examples/record-launch.json
if [ $# -gt 0 ] && [ "${1#-}" = "$1" ]; then
  scenario=$1
  shift
fi
[ -f "$scenario" ] || { echo "run: no scenario file $scenario" >&2; exit 2; }
scenario=$(cd "$(dirname "$scenario")" && pwd)/$(basename "$scenario")

bash scripts/setup.sh

# ccache hashes paths relative to the clone, so a second clone rebuilds from the cache.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "${JOBS:-$(nproc)}" --target velmora velmora-host >build/win32.run-build.log 2>&1 \
  || { tail -n 40 build/win32.run-build.log; echo "run: build failed (build/win32.run-build.log)" >&2; exit 1; }

# The class is registered by the DLL's bare file name, so the host program
# loads it from its own folder: the build copies velmora.dll there, and it
# is registered there.
program_dir=$root/build/win32/tools/velmora-host
[ -f "$program_dir/velmora.dll" ] || { echo "run: the build left no velmora.dll in $program_dir" >&2; exit 1; }

# A prefix of its own: the test suites' prefix stays as the tests left it.
export WINEPREFIX=$root/build/wineprefix-run WINEDEBUG=-all
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run: preparing the Wine prefix $WINEPREFIX (once)"
  "$wine" wineboot -i >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
fi

if ! /usr/lib/wine/wine --version </dev/null >/dev/null 2>&1; then
  echo "run: this kernel runs no 32-bit code, so the 32-bit DLL cannot be loaded here" >&2
  exit 1
fi

# Wine's 32-bit regsvr32, run from the DLL's folder as the host's installer
# would; once per prefix, since every registration is counted and would
# need an unregistration of its own.
if ! "$wine" 'C:\windows\syswow64\reg.exe' query 'HKCR\Kestrix.VelmoraObj\CLSID' >/dev/null 2>&1; then
  (cd "$program_dir" && "$wine" 'C:\windows\syswow64\regsvr32.exe' /s velmora.dll) \
    || { echo "run: regsvr32 could not register velmora.dll" >&2; exit 1; }
fi

cd "$program_dir"
exec "$wine" velmora-host.exe --end-launched "$@" "Z:$scenario"
