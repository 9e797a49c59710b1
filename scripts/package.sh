#!/usr/bin/env bash
# The release: what an integrator takes, built from the win32 deliverable.
#
#   bash scripts/package.sh
#
# writes to dist/
#   velmora-<version>-win32.zip  velmora.dll, velmora.tlb, velmora.idl,
#                                host.idl, velmora.h, velmora_i.c, README.txt
#                                and SHA256SUMS, in one folder
#   velmora-<version>.msi        the installer (release/velmora.wxs)
#   SHA256SUMS                   of the two
#
# The version is the project's (CMakeLists.txt). A commit gives the same
# DLL and the same zip, byte for byte, in any folder and at any time: the
# one time they carry is the commit's (SOURCE_DATE_EPOCH, taken from git
# when not set), and no path of the clone enters them. The MSI is not
# reproducible (its product and package codes are new every build).
#
# A tree without git needs SOURCE_DATE_EPOCH and VELMORA_SOURCE_COMMIT (the
# commit's name for the README) from the caller.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup.sh

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) \
    || { echo "package: not a clone: set SOURCE_DATE_EPOCH" >&2; exit 2; }
fi
export SOURCE_DATE_EPOCH
if [ -z "${VELMORA_SOURCE_COMMIT:-}" ]; then
  VELMORA_SOURCE_COMMIT=$(git rev-parse HEAD) \
    || { echo "package: not a clone: set VELMORA_SOURCE_COMMIT" >&2; exit 2; }
  [ -z "$(git status --porcelain)" ] || VELMORA_SOURCE_COMMIT="$VELMORA_SOURCE_COMMIT, with changes not committed"
fi
# Times and names as every machine writes them.
export TZ=UTC LC_ALL=C
umask 022

# The deliverable's own build folder. The type library and the DLL are made
# again whatever the folder holds: a folder configured at an earlier commit
# holds that commit's time in both.
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
mkdir -p build
cmake --preset win32 >/dev/null
rm -f build/win32/generated/velmora.tlb build/win32/module/velmora.dll
cmake --build --preset win32 -j "${JOBS:-$(nproc)}" --target velmora typelib-summary >build/package.build.log 2>&1 \
  || { tail -n 40 build/package.build.log; echo "package: build failed (build/package.build.log)" >&2; exit 1; }

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
[ -n "$version" ] || { echo "package: no project version in build/win32/CMakeCache.txt" >&2; exit 1; }
generated=build/win32/generated
dll=build/win32/module/velmora.dll
name=velmora-$version-win32

# The library beside the DLL must be the DLL's own resource, byte for byte.
tlb_size=$(stat -c %s "$generated/velmora.tlb")
same_library=""
while IFS=: read -r offset _; do
  if cmp -s -n "$tlb_size" "$generated/velmora.tlb" "$dll" 0 "$offset"; then same_library=$offset; break; fi
done < <(grep -obUa MSFT "$dll")
[ -n "$same_library" ] || { echo "package: velmora.tlb is not the library velmora.dll carries" >&2; exit 1; }

# The classes and interfaces, read from the library by the system's own
# loader (Wine's, in a prefix of the caller's or one of its own).
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-package} WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1
  /usr/lib/wine/wineserver -w
fi
typelib=$(/usr/lib/wine/wine64 build/win32/tools/typelib-summary/typelib-summary.exe "Z:$root/$generated/velmora.tlb" </dev/null | tr -d '\r') \
  || { echo "package: typelib-summary could not read velmora.tlb" >&2; exit 1; }

# The ProgIDs from the registration script: the names at its top level,
# each with its class and, for the version-independent one, its current
# version.
progids=$(awk '
  /^    [A-Za-z][^ ]* = s / && $1 != "NoRemove" { name = $1; current = ""; next }
  name != "" && /^        CLSID = s / { split($0, q, "\x27"); clsid[name] = q[2]; order[++n] = name; next }
  name != "" && /^        CurVer = s / { split($0, q, "\x27"); curver[name] = q[2]; next }
  END {
    for (i = 1; i <= n; ++i) {
      line = sprintf("  %-22s CLSID %s", order[i], clsid[order[i]])
      if (curver[order[i]] != "") line = line sprintf(", version-independent (current: %s)", curver[order[i]])
      print line
    }
  }' module/velmora.rgs)
[ -n "$progids" ] || { echo "package: no ProgID found in module/velmora.rgs" >&2; exit 1; }

stage=build/package/$name
rm -rf build/package
mkdir -p "$stage"
cp "$dll" "$generated/velmora.tlb" "$generated/velmora.idl" "$generated/velmora.h" res/host.idl "$stage/"
# widl's GUID definitions are C as much as C++.
cp "$generated/velmora_i.cpp" "$stage/velmora_i.c"
printf '%s\n' "$progids" >build/package/progids.txt
printf '%s\n' "$typelib" | sed 's/^/  /' >build/package/typelib.txt
awk -v version="$version" -v commit="$VELMORA_SOURCE_COMMIT" -v epoch="$SOURCE_DATE_EPOCH" '
  $0 == "@PROGIDS@" { while ((getline line < "build/package/progids.txt") > 0) print line; next }
  $0 == "@TYPELIB@" { while ((getline line < "build/package/typelib.txt") > 0) print line; next }
  { gsub(/@VERSION@/, version); gsub(/@COMMIT@/, commit); gsub(/@SOURCE_DATE_EPOCH@/, epoch) }
  # A heading rule is as long as its heading, once the values are in.
  /^(=+|-+)$/ && previous != "" { rule = substr($0, 1, 1); $0 = ""; for (i = 0; i < length(previous); ++i) $0 = $0 rule }
  { print; previous = $0 }
' release/README.txt.in >"$stage/README.txt"
(cd "$stage" && sha256sum -- * >../SHA256SUMS && mv ../SHA256SUMS .)

# The archive: its entries in one order, with the commit's time, one mode,
# and no fields of this machine (-X: no owner, no extra times).
find "$stage" -type f -exec chmod 644 {} +
find build/package/"$name" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
mkdir -p dist
zip_file=dist/$name.zip
rm -f "$zip_file"
(cd build/package && find "$name" -type f | sort | zip -X -D -q -@ "$root/$zip_file")

# The installer. wixl writes the files, the folders and the feature; the
# DLL's own registration is added to the built package with msibuild (see
# below for what wixl cannot write).
msi_dir=build/package/msi
mkdir -p "$msi_dir"
cp "$dll" "$msi_dir/velmora.dll"
msi_file=dist/velmora-$version.msi
rm -f "$msi_file"
(cd "$msi_dir" && wixl -a x86 -D Version="$version" -D Dll=velmora.dll -o "$root/$msi_file" "$root/release/velmora.wxs")

# Registration runs the DLL's own DllRegisterServer and DllUnregisterServer
# through the 32-bit regsvr32 ([SystemFolder] of a 32-bit package), with
# the install folder as the current folder, and the DLL named by its full
# path so that no other velmora.dll on the search path stands in for it.
# wixl ignores a File's SelfRegCost (and the installer's own self-
# registration would run from another folder), and cannot write a custom
# action with a working folder (Directory=): those rows are written here.
#
# Type 34 (a program run in a folder) + 1024 (deferred: after the files are
# in place, before they go) + 2048 (with the installer's rights) = 3106;
# its exit code is checked, so a registration that fails fails the
# installation. A rollback action (+ 256) undoes its pair when a later step
# fails, and does not stop the rollback when it fails itself (+ 64): 3426.
regsvr32='"[SystemFolder]regsvr32.exe" /s'
register="$regsvr32 \"[#velmora.dll]\""
unregister="$regsvr32 /u \"[#velmora.dll]\""
# Installed now and not before (a repair must not count a second
# registration); removed now and installed before.
installing='$VelmoraDll=3 AND NOT ?VelmoraDll=3'
removing='$VelmoraDll=2 AND ?VelmoraDll=3'
action() {
  printf "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('%s', %d, 'INSTALLDIR', '%s')" "$1" "$2" "$3"
}
step() {
  printf "INSERT INTO InstallExecuteSequence (Action, Condition, Sequence) VALUES ('%s', '%s', %d)" "$1" "$2" "$3"
}
# wixl also leaves the DLL unversioned (it keeps a hash of it instead):
# the installer's rules for replacing a file then go by dates, not by the
# version the DLL carries. The File row gets the DLL's version and language
# (its version resource: the release's version, US English).
#
# Sequence numbers: RemoveFiles is 3500, InstallFiles 4000; a rollback
# action stands just before the action it undoes.
msibuild "$msi_file" \
  -q "UPDATE File SET Version = '$version.0', Language = '1033' WHERE File = 'velmora.dll'" \
  -q "DELETE FROM MsiFileHash WHERE File_ = 'velmora.dll'" \
  -q "$(action VelmoraUnregisterRollback 3426 "$register")" \
  -q "$(action VelmoraUnregister 3106 "$unregister")" \
  -q "$(action VelmoraRegisterRollback 3426 "$unregister")" \
  -q "$(action VelmoraRegister 3106 "$register")" \
  -q "$(step VelmoraUnregisterRollback "$removing" 3410)" \
  -q "$(step VelmoraUnregister "$removing" 3420)" \
  -q "$(step VelmoraRegisterRollback "$installing" 4010)" \
  -q "$(step VelmoraRegister "$installing" 4020)"

(cd dist && sha256sum -- "$name.zip" "velmora-$version.msi" >SHA256SUMS)

# What an integrator will do first: check the sums.
check=build/package/check
rm -rf "$check"
mkdir -p "$check"
(cd "$check" && unzip -q "$root/$zip_file" && cd "$name" && sha256sum --quiet -c SHA256SUMS) \
  || { echo "package: the sums inside $zip_file do not verify" >&2; exit 1; }
(cd dist && sha256sum --quiet -c SHA256SUMS) || { echo "package: dist/SHA256SUMS does not verify" >&2; exit 1; }

for f in "$zip_file" "$msi_file" "build/package/$name/velmora.dll"; do
  printf 'package: %-40s %8d bytes  sha256 %s\n' "${f#build/package/}" "$(stat -c %s "$f")" "$(sha256sum "$f" | cut -d' ' -f1)"
done
