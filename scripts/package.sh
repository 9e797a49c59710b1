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
# DLL, the same zip and the same MSI, byte for byte, in any folder and at
# any time: the one time they carry is the commit's (SOURCE_DATE_EPOCH,
# taken from git when not set), no path of the clone enters them, and the
# installer's codes are derived, not drawn (see below).
#
# Signing: with VELMORA_SIGN_KEY and VELMORA_SIGN_CERT naming a private key
# and its code-signing certificate (PEM or DER; the certificate file may
# hold the chain up to the root), velmora.dll and the MSI are signed with
# Authenticode (SHA-256) by osslsigncode; VELMORA_SIGN_PASSWORD_FILE names
# a file holding the key's passphrase, if it has one. Without them both
# stay unsigned, and the script says so. The signature is added to the
# reproducible bytes and changes nothing else: the signed DLL without its
# signature is the unsigned DLL.
#
# A tree without git needs SOURCE_DATE_EPOCH and VELMORA_SOURCE_COMMIT (the
# commit's name for the README) from the caller.
set -euo pipefail

# The signing files, named as the caller named them, before the folder
# changes.
signing=""
sign_options=()
signing_file() {  # signing_file VARIABLE OPTION: OPTION and the file VARIABLE names, for osslsigncode
  local file=${!1}
  [ -f "$file" ] || { echo "package: $1 names no file: '$file'" >&2; exit 2; }
  sign_options+=("$2" "$(realpath -- "$file")")
}
if [ -n "${VELMORA_SIGN_KEY:-}${VELMORA_SIGN_CERT:-}" ]; then
  [ -n "${VELMORA_SIGN_KEY:-}" ] && [ -n "${VELMORA_SIGN_CERT:-}" ] \
    || { echo "package: to sign, set both VELMORA_SIGN_KEY and VELMORA_SIGN_CERT" >&2; exit 2; }
  signing_file VELMORA_SIGN_CERT -certs
  sign_cert=${sign_options[1]}
  signing_file VELMORA_SIGN_KEY -key
  [ -z "${VELMORA_SIGN_PASSWORD_FILE:-}" ] || signing_file VELMORA_SIGN_PASSWORD_FILE -readpass
  signing=yes
fi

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
# What is signed is the DLL the build made, as it is; the signature is
# appended to it (the PE header's checksum and certificate-table entry
# point to it), and the same DLL without it is that DLL again.
sign() {  # sign FILE: FILE, signed in place
  osslsigncode sign "${sign_options[@]}" -h sha256 -n Velmora -in "$1" -out "$1.signed" \
    >>build/package/sign.log 2>&1 \
    || { cat build/package/sign.log >&2; echo "package: osslsigncode could not sign $1" >&2; exit 1; }
  mv "$1.signed" "$1"
}
if [ -n "$signing" ]; then
  sign "$stage/velmora.dll"
fi
# widl's GUID definitions are C as much as C++.
cp "$generated/velmora_i.cpp" "$stage/velmora_i.c"
printf '%s\n' "$progids" >build/package/progids.txt
printf '%s\n' "$typelib" | sed 's/^/  /' >build/package/typelib.txt
if [ -n "$signing" ]; then
  signer=$(openssl x509 -in "$sign_cert" -noout -subject -nameopt RFC2253 2>/dev/null ||
    openssl x509 -inform DER -in "$sign_cert" -noout -subject -nameopt RFC2253 2>/dev/null)
  signer=${signer#subject=}
  cat <<EOF
velmora.dll and the installer (velmora-$version.msi) carry an Authenticode
signature (SHA-256) by

  ${signer:-the owner of the signing certificate}

Check it on Windows in the file's Properties (Digital Signatures), with
Get-AuthenticodeSignature .\velmora.dll in PowerShell, or with signtool
verify /pa velmora.dll; on Linux with osslsigncode verify -CAfile
ISSUER.pem -in velmora.dll.
EOF
else
  cat <<EOF
This build is not signed: velmora.dll and the installer carry no
signature. Where a code-integrity or application-control policy admits
only signed code into the host's process, use a signed release.
EOF
fi >build/package/signature.txt
awk -v version="$version" -v commit="$VELMORA_SOURCE_COMMIT" -v epoch="$SOURCE_DATE_EPOCH" '
  $0 == "@PROGIDS@" { while ((getline line < "build/package/progids.txt") > 0) print line; next }
  $0 == "@TYPELIB@" { while ((getline line < "build/package/typelib.txt") > 0) print line; next }
  $0 == "@SIGNATURE@" { while ((getline line < "build/package/signature.txt") > 0) print line; next }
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

# The installer. wixl writes the files, the folders, the feature and the
# upgrade rule; the DLL's own registration is added to the built package
# with msibuild (see below for what wixl cannot write).
#
# Its codes are derived, not drawn (wixl would draw both at random): a
# name-based UUID (RFC 4122, SHA-1) in the namespace of the upgrade code.
# The product code from the version: a rebuild of one version is the same
# product, and another version is another product, which the upgrade rule
# replaces. The package code from the package's content: the package is
# built once with a code of zeros, and its code is that package's SHA-256;
# two packages have the same code only if they hold the same bytes
# everywhere else. The times in the summary information are the commit's
# (wixl takes the clock's: it runs with the clock stopped, as widl does),
# and so is the DLL's date in the cabinet.
uuid5() {  # uuid5 NAMESPACE NAME: the name-based (SHA-1) UUID of NAME, in capitals, without braces
  local hex
  hex=$( { tr -d '{}-' <<<"$1" | tr -d '\n' | sed 's/../\\x&/g' | xargs -0 printf '%b'; printf '%s' "$2"; } |
    sha1sum | cut -c1-32)
  # The version (5) and the variant (binary 10) in their bits.
  hex=${hex:0:12}5${hex:13:3}$(printf '%x' $(((0x${hex:16:1} & 0x3) | 0x8)))${hex:17:15}
  hex=${hex^^}
  printf '%s-%s-%s-%s-%s\n' "${hex:0:8}" "${hex:8:4}" "${hex:12:4}" "${hex:16:4}" "${hex:20:12}"
}
upgrade_code=$(sed -n 's/.*UpgradeCode="\([^"]*\)".*/\1/p' release/velmora.wxs)
[ -n "$upgrade_code" ] || { echo "package: no UpgradeCode in release/velmora.wxs" >&2; exit 1; }
product_code=$(uuid5 "$upgrade_code" "Velmora $version")
msi_dir=build/package/msi
mkdir -p "$msi_dir"
cp "$stage/velmora.dll" "$msi_dir/velmora.dll"
touch -d "@$SOURCE_DATE_EPOCH" "$msi_dir/velmora.dll"
stopped_clock=(faketime -f "$(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S')")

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
#
# The earlier version goes first, right after InstallInitialize (wixl puts
# it before, and takes no Schedule): its removal unregisters it (the count
# drops by its one registration) and deletes its file, and only then is the
# new file copied and registered (the count is back). Removed at the end
# instead, after the new version is in place, the earlier one would share
# the new one's component (one file, one component code): its removal would
# find the component still wanted, keep the file and skip the
# unregistration, and the class would stay counted twice for one product.
# Inside the installation (after InstallInitialize, not before it), on
# Windows a new version that fails to install rolls back to the earlier
# one, registered again by its rollback action, instead of leaving neither.
installer() {  # installer PACKAGE_CODE FILE: the package, with that package code
  local code=$1 file=$2
  rm -f "$root/$file"
  (cd "$msi_dir" && "${stopped_clock[@]}" wixl -a x86 -D Version="$version" -D ProductCode="$product_code" \
    -D Dll=velmora.dll -o "$root/$file" "$root/release/velmora.wxs")
  msibuild "$file" \
    -q "UPDATE File SET Version = '$version.0', Language = '1033' WHERE File = 'velmora.dll'" \
    -q "DELETE FROM MsiFileHash WHERE File_ = 'velmora.dll'" \
    -q "UPDATE InstallExecuteSequence SET Sequence = 1501 WHERE Action = 'RemoveExistingProducts'" \
    -q "$(action VelmoraUnregisterRollback 3426 "$register")" \
    -q "$(action VelmoraUnregister 3106 "$unregister")" \
    -q "$(action VelmoraRegisterRollback 3426 "$unregister")" \
    -q "$(action VelmoraRegister 3106 "$register")" \
    -q "$(step VelmoraUnregisterRollback "$removing" 3410)" \
    -q "$(step VelmoraUnregister "$removing" 3420)" \
    -q "$(step VelmoraRegisterRollback "$installing" 4010)" \
    -q "$(step VelmoraRegister "$installing" 4020)"
  # msibuild sets the package code only with the three fields before it:
  # they are given back as wixl wrote them.
  msibuild "$file" -s "$(summary "$file" Subject)" "$(summary "$file" Author)" "$(summary "$file" Template)" "{$code}"
}
summary() {  # summary FILE FIELD: a field of a package's summary information
  msiinfo suminfo "$1" | sed -n "s/^$2: //p"
}
msi_file=dist/velmora-$version.msi
installer 00000000-0000-0000-0000-000000000000 "$msi_dir/content.msi"
package_code=$(uuid5 "$upgrade_code" "$(sha256sum "$msi_dir/content.msi" | cut -d' ' -f1)")
installer "$package_code" "$msi_file"
if [ -n "$signing" ]; then
  sign "$msi_file"
fi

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
echo "package: installer's product code {$product_code}, package code {$package_code}"
if [ -n "$signing" ]; then
  echo "package: signed velmora.dll and the installer, as ${signer:-the certificate names}"
else
  echo "package: NOT SIGNED: velmora.dll and the installer carry no signature (set VELMORA_SIGN_KEY and VELMORA_SIGN_CERT to sign them)"
fi
