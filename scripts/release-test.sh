#!/usr/bin/env bash
# The release, checked (part of the test command):
#
#  - scripts/package.sh writes the zip and the MSI, and their sums verify;
#  - a copy of the tree in another folder, packaged again later with
#    another time zone and umask, gives the same velmora.dll and the same
#    zip, byte for byte (the copy's build takes its objects from ccache:
#    what it checks is everything after compiling, the type library, the
#    resources, the link and the archive);
#  - an integrator's C and C++ compile against the zip's velmora.h and
#    velmora_i.c;
#  - the installer round trips under Wine's msiexec, in a prefix of its own
#    made afresh (build/msi-prefix):
#      after msiexec /i the ProgIDs resolve to the class, InprocServer32 is
#      the bare file name, the counts are 1, and velmora-host, run from the
#      install folder, plays examples/mode-all.json against the installed
#      DLL with its expectations met; a repair counts no second
#      registration; after msiexec /x nothing of Velmora is left, no key
#      and no file;
#      with a second product that registered the same DLL from its own
#      folder (count 2), msiexec /x leaves the class registered (count 1)
#      and usable from that folder, and the product's own unregistration
#      removes it: again nothing is left.
#
# Ends with one line: "release: N checks passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

passed=0
failed=0
check() {  # check DESCRIPTION COMMAND...: one check, counted
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
    echo "  ok      $what"
  else
    failed=$((failed + 1))
    echo "  FAILED  $what"
  fi
}
section_start=$(date +%s)
section() {  # a heading, with the seconds since the start
  local now
  now=$(date +%s)
  echo "$1 ($((now - section_start)) s so far)"
}
finish() {
  section "done"
  echo "release: $passed checks passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
  exit $?
}

if ! /usr/lib/wine/wine --version </dev/null >/dev/null 2>&1; then
  echo "!! release: NOT RUN: this kernel refuses 32-bit code, and the package and the installer need Wine's 32-bit side"
  echo "release: not run (this machine runs no 32-bit code)"
  exit 0
fi

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEDEBUG=-all
# The package reads its type library under Wine in the caller's prefix (the
# test command's), or one of its own; the installer gets a prefix of its
# own, made afresh while the package is built: nothing of Velmora may be in
# it before.
package_prefix=${WINEPREFIX:-$root/build/wineprefix-package}
msi_prefix=$root/build/msi-prefix
rm -rf "$msi_prefix"
(WINEPREFIX=$msi_prefix "$wine" wineboot -i </dev/null >/dev/null 2>&1; WINEPREFIX=$msi_prefix "$wineserver" -w) &
prefix_maker=$!
trap 'WINEPREFIX=$msi_prefix "$wineserver" -k >/dev/null 2>&1 || true' EXIT
# A persistent server keeps each of the many short Wine processes quick; it
# must not hold our output open. flush ends it, so that the registry files
# on disk are current, and starts it again.
flush() {
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
  "$wineserver" -p </dev/null >/dev/null 2>&1
  "$wine" wineboot </dev/null >/dev/null 2>&1
}

# --- The package, twice -------------------------------------------------
section "package"
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}
WINEPREFIX=$package_prefix bash scripts/package.sh >build/release-package.log 2>&1
packaged=$?
check "scripts/package.sh wrote the zip and the MSI, and their sums verify" test $packaged -eq 0
[ $packaged -eq 0 ] || tail -n 30 build/release-package.log
grep '^package: ' build/release-package.log | sed 's/^/  /'
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
zip=dist/velmora-$version-win32.zip
msi=dist/velmora-$version.msi
[ -f "$zip" ] && [ -f "$msi" ] || finish
dll=build/package/velmora-$version-win32/velmora.dll
commit_line=$(sed -n 's/^Built from commit \(.*\)\.$/\1/p' "build/package/velmora-$version-win32/README.txt")

# The copy: the files of the tree as they stand (committed or not), in a
# folder of another name and depth, packaged again under another time zone
# and umask, with the commit's time and name handed over (the copy is no
# clone).
section "the same bytes from another folder"
copy=$root/build/repro/another-folder/velmora-copy
rm -rf "$root/build/repro"
mkdir -p "$copy"
git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$copy"
(
  umask 077
  export TZ=Pacific/Chatham VELMORA_SOURCE_COMMIT="$commit_line" WINEPREFIX=$package_prefix
  bash "$copy/scripts/package.sh"
) >build/release-repro.log 2>&1
packaged=$?
check "the copy was packaged" test $packaged -eq 0
[ $packaged -eq 0 ] || tail -n 30 build/release-repro.log
same_bytes() {  # same_bytes A B: identical, or where they differ
  cmp -s "$1" "$2" && return 0
  echo "          $(cmp -l "$1" "$2" 2>/dev/null | wc -l) bytes differ between $1 and $2; first:"
  cmp -l "$1" "$2" 2>/dev/null | head -n 5 | sed 's/^/            /'
  return 1
}
check "velmora.dll is the same, byte for byte" same_bytes "$dll" "$copy/build/package/velmora-$version-win32/velmora.dll"
check "the zip is the same, byte for byte" same_bytes "$zip" "$copy/$zip"

# --- What an integrator compiles ------------------------------------------
section "an integrator's program"
unpacked=build/package/check/velmora-$version-win32
integrator=build/release-integrator
rm -rf "$integrator"
mkdir -p "$integrator"
cat >"$integrator/use.c" <<'EOF'
#include <windows.h>
#include "velmora.h"
/* The class and an interface of the add-in, by the names the header gives. */
HRESULT Create(IStartupClient** client) {
  return CoCreateInstance(&CLSID_VelmoraObj, NULL, CLSCTX_INPROC_SERVER, &IID_IStartupClient, (void**)client);
}
EOF
cp "$integrator/use.c" "$integrator/use.cpp"
sed -i 's/&CLSID_VelmoraObj/CLSID_VelmoraObj/; s/&IID_IStartupClient/IID_IStartupClient/' "$integrator/use.cpp"
compiles() {  # compiles COMPILER SOURCE...: objects, then one DLL of them
  local compiler=$1
  shift
  "$compiler" -shared -I"$unpacked" -o "$integrator/$(basename "$1").dll" "$@" -lole32 -luuid
}
check "C compiles and links against velmora.h and velmora_i.c" \
  compiles i686-w64-mingw32-gcc-posix "$integrator/use.c" "$unpacked/velmora_i.c"
check "C++ compiles and links against velmora.h and velmora_i.c" \
  compiles i686-w64-mingw32-g++-posix "$integrator/use.cpp" -x c "$unpacked/velmora_i.c"

# --- The installer ------------------------------------------------------
section "the installer under Wine"
wait "$prefix_maker"
export WINEPREFIX=$msi_prefix
"$wineserver" -p </dev/null >/dev/null 2>&1
# The first process of a server session starts the prefix's services; let
# that happen before anything is measured or installed.
"$wine" wineboot </dev/null >/dev/null 2>&1
reg32='C:\windows\syswow64\reg.exe'
regsvr32='C:\windows\syswow64\regsvr32.exe'
clsid='{76B0CBB2-5A0B-4842-8F0B-3A72233726FB}'
libid='{661C00E3-619F-4187-8A05-F94EAEF80A6F}'
typelib_version=$(sed -n 's/^  version(\(.*\)),$/\1/p' build/win32/generated/velmora.idl)
progdir="$WINEPREFIX/drive_c/Program Files (x86)"
install_dir="$progdir/Velmora"
other_dir="$WINEPREFIX/drive_c/Other Product"
host_dir=build/win32/tools/velmora-host
example=examples/mode-all.json

value() {  # value KEY [NAME]: the data of a value in the 32-bit view; the default without NAME
  local which=(/ve)
  [ $# -gt 1 ] && which=(/v "$2")
  "$wine" "$reg32" query "$1" "${which[@]}" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^    .*    REG_[A-Z_]*    //p'
}
is() {  # is EXPECTED ACTUAL: equal, or both shown
  [ "$1" = "$2" ] && return 0
  echo "          expected '$1', found '$2'"
  return 1
}
registered_once_more() {  # the entries a registration writes, with the count $1
  local count=$1 ok=0
  is "$clsid" "$(value 'HKCR\Kestrix.VelmoraObj\CLSID')" || ok=1
  is "Kestrix.VelmoraObj.1" "$(value 'HKCR\Kestrix.VelmoraObj\CurVer')" || ok=1
  is "$clsid" "$(value 'HKCR\Kestrix.VelmoraObj.1\CLSID')" || ok=1
  is "velmora.dll" "$(value "HKCR\\CLSID\\$clsid\\InprocServer32")" || ok=1
  is "$(printf '0x%x' "$count")" "$(value "HKCR\\CLSID\\$clsid\\InprocServer32" RefCount)" || ok=1
  is "velmora.dll" "$(value "HKCR\\TypeLib\\$libid\\$typelib_version\\0\\win32")" || ok=1
  is "$(printf '0x%x' "$count")" "$(value "HKCR\\TypeLib\\$libid\\$typelib_version\\0\\win32" RefCount)" || ok=1
  return $ok
}
plays() {  # plays FOLDER: velmora-host, copied there, plays the example through the registered class
  local folder=$1 out status
  cp "$host_dir/velmora-host.exe" "$folder/"
  out=$(cd "$folder" && "$wine" velmora-host.exe --end-launched "Z:$root/$example" </dev/null 2>&1 | tr -d '\r')
  status=$?
  rm -f "$folder/velmora-host.exe"
  if [ "$status" -ne 0 ] || ! grep -q '^add-in: *Kestrix.VelmoraObj (registered)' <<<"$out" ||
    ! grep -qx 'expect: met' <<<"$out"; then
    echo "          velmora-host ended with $status:"
    tail -n 15 <<<"$out" | sed 's/^/            /'
    return 1
  fi
}
# Whatever names Velmora: its names, its class, library and interface
# identifiers, in every registry file of the prefix.
patterns=$( (echo velmora; echo kestrix; echo "${clsid:1:36}"; echo "${libid:1:36}"
  sed -n 's/^ *uuid(\([0-9a-fA-F-]*\)),*$/\1/p' build/win32/generated/velmora.idl res/host.idl) | sort -u)
prefix_files() {  # every file and folder of the prefix's drive, but the users' own
  (cd "$WINEPREFIX/drive_c" && find . -path ./users -prune -o -print | sort)
}
traces() {  # the registry lines and the files of Velmora in the prefix
  flush
  grep -i -F -H -f <(printf '%s\n' "$patterns") "$WINEPREFIX"/*.reg
  (cd "$WINEPREFIX/drive_c" && find . -iname '*velmora*' -o -iname '*.msi')
  # The installer's own cache folder stays, empty, as on every Windows.
  [ -f "$files_before" ] && prefix_files | comm -13 "$files_before" - | grep -vx './windows/Installer'
}
nothing_left() {
  local found
  found=$(traces)
  [ -z "$found" ] && return 0
  echo "          left behind:"
  head -n 20 <<<"$found" | sed 's/^/            /'
  return 1
}
files_before=$root/build/msi-prefix-files
rm -f "$files_before"
check "the fresh prefix holds nothing of Velmora" nothing_left
# What is there before the first installation: what must be there after
# the last removal, and no more.
prefix_files >"$files_before"

msi_windows="Z:$root/$msi"
msi_runs=0
rm -f build/msiexec-*.log
msiexec() {  # msiexec ARGS...: the package, quietly, with a verbose log kept; fails as msiexec does
  local status
  msi_runs=$((msi_runs + 1))
  local log=build/msiexec-$msi_runs.log
  "$wine" msiexec "$@" /qn /l*v "Z:$root/$log" </dev/null >/dev/null 2>&1
  status=$?
  [ "$status" -eq 0 ] || echo "          msiexec $1 ended with $status; its log: $log"
  return "$status"
}
msiexec /i "$msi_windows"
check "msiexec /i succeeds" test $? -eq 0
check "velmora.dll is installed, the package's own" cmp -s "$dll" "$install_dir/velmora.dll"
check "ProgIDs resolve to the class; InprocServer32 and the library's path are the bare name; counts 1" \
  registered_once_more 1
check "velmora-host in the install folder plays $example against the installed DLL" plays "$install_dir"
msiexec /i "$msi_windows" REINSTALL=ALL REINSTALLMODE=vomus
check "a repair (REINSTALL=ALL) succeeds" test $? -eq 0
check "the repair counts no second registration: counts 1" registered_once_more 1
msiexec /x "$msi_windows"
check "msiexec /x succeeds" test $? -eq 0
check "after msiexec /x nothing of Velmora is left, no key, no file" nothing_left

msiexec /i "$msi_windows"
check "msiexec /i again" test $? -eq 0
mkdir -p "$other_dir"
cp "$dll" "$other_dir/"
(cd "$other_dir" && "$wine" "$regsvr32" /s velmora.dll </dev/null >/dev/null 2>&1)
check "a second product registers the DLL from its own folder" test $? -eq 0
check "both registrations counted: 2" registered_once_more 2
msiexec /x "$msi_windows"
check "msiexec /x with the second product still there" test $? -eq 0
check "the install folder is gone" test ! -e "$install_dir"
check "the class stays registered for the second product: count 1" registered_once_more 1
check "velmora-host in the second product's folder still plays the example" plays "$other_dir"
(cd "$other_dir" && "$wine" "$regsvr32" /s /u velmora.dll </dev/null >/dev/null 2>&1)
check "the second product unregisters" test $? -eq 0
rm -rf "$other_dir"
check "after its unregistration nothing of Velmora is left" nothing_left

finish
