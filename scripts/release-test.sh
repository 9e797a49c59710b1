#!/usr/bin/env bash
# The release, checked (part of the test command):
#
#  - scripts/package.sh writes the zip and the MSI, and their sums verify;
#    unsigned (no key given), it says so in one line;
#  - a copy of the tree in another folder (another name and depth), built
#    there with ccache off (every object compiled again, so a path that
#    reaches a compile step shows) and packaged later, gives the same
#    velmora.dll, the same zip and the same MSI, byte for byte (the caller's
#    time zone and umask differ too, which package.sh replaces by its own);
#  - signed with a throwaway certificate made here with openssl (the copy
#    packaged again with VELMORA_SIGN_KEY, VELMORA_SIGN_CERT and a
#    passphrase file), both signatures verify against that certificate, a
#    changed byte fails the verification, the signed DLL without its
#    signature is the unsigned DLL, and the signed package is the same
#    product with another package code;
#  - the copy with its version raised to the next patch version is packaged
#    again (signed): another product code; and a version raised in major.minor
#    gives the same type library, byte for byte (the same TypeLib keys);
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
#      removes it: again nothing is left;
#  - the upgrade: the next version (signed) installed over the current one
#    leaves one product among the installed programs, the next version's
#    DLL and counts 1, and plays the example; the
#    current version installed over the next one is refused with a message
#    naming both versions and changes nothing; msiexec /x leaves nothing.
#    With a second product's registration of the DLL, the upgrade keeps the
#    counts at 2, and the removal leaves that registration alone.
#
# Ends with one line: "release: N checks passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
mkdir -p build  # its logs; run alone in a fresh clone, nothing has made it yet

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
# The release as it is built without a key; the signed one is made below,
# in the copy, with a throwaway key.
unset VELMORA_SIGN_KEY VELMORA_SIGN_CERT VELMORA_SIGN_PASSWORD_FILE
WINEPREFIX=$package_prefix bash scripts/package.sh >build/release-package.log 2>&1
packaged=$?
check "scripts/package.sh wrote the zip and the MSI, and their sums verify" test $packaged -eq 0
[ $packaged -eq 0 ] || tail -n 30 build/release-package.log
grep '^package: ' build/release-package.log | sed 's/^/  /'
says_once() {  # says_once PATTERN LOG: exactly one line of LOG matches
  local found
  found=$(grep -c -E "$1" "$2")
  [ "$found" -eq 1 ] && return 0
  echo "          $found lines of $2 match '$1'"
  return 1
}
check "without a key, the package says in one line that it is not signed" \
  says_once '^package: NOT SIGNED' build/release-package.log
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win32/CMakeCache.txt)
zip=dist/velmora-$version-win32.zip
msi=dist/velmora-$version.msi
[ -f "$zip" ] && [ -f "$msi" ] || finish
dll=build/package/velmora-$version-win32/velmora.dll
commit_line=$(sed -n 's/^Built from commit \(.*\)\.$/\1/p' "build/package/velmora-$version-win32/README.txt")

# The copy: the files of the tree as they stand (committed or not), in a
# folder of another name and depth, with the commit's time and name handed
# over (the copy is no clone). Its build compiles every object again
# (ccache off: objects from the cache would hide a difference that a
# compile step makes, such as a path in __FILE__). The caller's time zone
# and umask differ too: package.sh sets its own, and this shows that it
# does.
section "the same bytes from another folder, compiled again"
copy=$root/build/repro/another-folder/velmora-copy
rm -rf "$root/build/repro"
mkdir -p "$copy"
git ls-files -z -co --exclude-standard | tar --null -T - -cf - | tar -xf - -C "$copy"
package_copy() {  # package_copy LOG: package.sh in the copy, as set up above, with the caller's signing variables
  (
    umask 077
    export TZ=Pacific/Chatham VELMORA_SOURCE_COMMIT="$commit_line" WINEPREFIX=$package_prefix CCACHE_DISABLE=1
    bash "$copy/scripts/package.sh"
  ) >"$1" 2>&1
  local status=$?
  [ $status -eq 0 ] || tail -n 30 "$1"
  return $status
}
package_copy build/release-repro.log
check "the copy was packaged" test $? -eq 0
is() {  # is EXPECTED ACTUAL: equal, or both shown
  [ "$1" = "$2" ] && return 0
  echo "          expected '$1', found '$2'"
  return 1
}
same_bytes() {  # same_bytes A B: identical, or where they differ
  cmp -s "$1" "$2" && return 0
  echo "          $(cmp -l "$1" "$2" 2>/dev/null | wc -l) bytes differ between $1 and $2; first:"
  cmp -l "$1" "$2" 2>/dev/null | head -n 5 | sed 's/^/            /'
  return 1
}
check "velmora.dll is the same, byte for byte" same_bytes "$dll" "$copy/build/package/velmora-$version-win32/velmora.dll"
check "the zip is the same, byte for byte" same_bytes "$zip" "$copy/$zip"
check "the MSI is the same, byte for byte" same_bytes "$msi" "$copy/$msi"
unsigned_copy_msi=$root/build/repro/velmora-$version-unsigned.msi
cp "$copy/$msi" "$unsigned_copy_msi" 2>/dev/null

# --- Signed ---------------------------------------------------------------
# A throwaway key (with a passphrase, as an integrator's would have) and a
# self-signed code-signing certificate; the copy packaged again with them.
section "signed with a throwaway certificate"
signing=$root/build/repro/signing
mkdir -p "$signing"
printf 'throwaway passphrase\n' >"$signing/passphrase"
openssl req -x509 -newkey rsa:2048 -days 2 -subj "/CN=Velmora release test (throwaway)" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$signing/key.pem" -passout "file:$signing/passphrase" -out "$signing/cert.pem" >/dev/null 2>&1
check "openssl made a throwaway key and certificate" test -s "$signing/cert.pem"
VELMORA_SIGN_KEY=$signing/key.pem VELMORA_SIGN_CERT=$signing/cert.pem VELMORA_SIGN_PASSWORD_FILE=$signing/passphrase \
  package_copy build/release-signed.log
check "the copy was packaged again, signed" test $? -eq 0
grep '^package: ' build/release-signed.log | sed 's/^/  /'
check "signed, the package says so in one line, and never that it is not signed" \
  says_once '^package: (signed|NOT SIGNED)' build/release-signed.log
check "  ... and it is the line that says it is signed" grep -q '^package: signed .*CN=Velmora release test' build/release-signed.log
signed_dll=$copy/build/package/velmora-$version-win32/velmora.dll
signed_msi=$copy/$msi
verifies() {  # verifies FILE: its signature verifies against the throwaway certificate
  local out
  out=$(osslsigncode verify -CAfile "$signing/cert.pem" -in "$1" 2>&1) && return 0
  echo "          osslsigncode verify $1:"
  tail -n 5 <<<"$out" | sed 's/^/            /'
  return 1
}
check "the signed velmora.dll verifies against the certificate (osslsigncode verify)" verifies "$signed_dll"
check "the signed MSI verifies against the certificate" verifies "$signed_msi"
# What the signatures cover: one changed byte in the DLL's code, one changed
# row in the package, and neither verifies any more.
changed_dll=$signing/changed.dll
cp "$signed_dll" "$changed_dll"
printf '\x90' | dd of="$changed_dll" bs=1 seek=4096 conv=notrunc status=none
fails_verification() {  # fails_verification FILE
  osslsigncode verify -CAfile "$signing/cert.pem" -in "$1" >/dev/null 2>&1 || return 0
  echo "          $1 verifies"
  return 1
}
check "a DLL with one byte changed after signing fails the verification" fails_verification "$changed_dll"
changed_msi=$signing/changed.msi
cp "$signed_msi" "$changed_msi"
msibuild "$changed_msi" -q "UPDATE Property SET Value = 'Velmorb' WHERE Property = 'ProductName'"
check "an MSI with one row changed after signing fails the verification" fails_verification "$changed_msi"
unsigned_again=$signing/unsigned.dll
rm -f "$unsigned_again"
osslsigncode remove-signature -in "$signed_dll" -out "$unsigned_again" >/dev/null 2>&1
check "the signed DLL without its signature is the unsigned DLL, byte for byte" same_bytes "$dll" "$unsigned_again"
code() {  # code MSI PRODUCT|PACKAGE: the package's product code or package code
  case $2 in
    PRODUCT) msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p' ;;
    PACKAGE) msiinfo suminfo "$1" | sed -n 's/^Revision number (UUID): //p' ;;
  esac
}
differ() {  # differ WHAT A B
  [ -n "$2" ] && [ "$2" != "$3" ] && return 0
  echo "          $1: '$2' and '$3'"
  return 1
}
check "the signed package (other content, same version) is the same product" \
  is "$(code "$msi" PRODUCT)" "$(code "$signed_msi" PRODUCT)"
check "  ... with another package code" differ "package codes" "$(code "$msi" PACKAGE)" "$(code "$signed_msi" PACKAGE)"

# --- The next version -----------------------------------------------------
# The copy again, its version raised: the next patch version, packaged
# (signed) for the upgrade below; then a raised minor version, whose type
# library must be this one, byte for byte, or its registration would move
# the library's key.
section "the next version"
IFS=. read -r major minor patch <<<"$version"
next=$major.$minor.$((patch + 1))
raise_version() {  # raise_version VERSION: the copy's project version
  sed -i "s/^project(Velmora VERSION [0-9.]* /project(Velmora VERSION $1 /" "$copy/CMakeLists.txt"
  grep -q "^project(Velmora VERSION $1 " "$copy/CMakeLists.txt"
}
raise_version "$next"
check "the copy's version is raised to $next" test $? -eq 0
VELMORA_SIGN_KEY=$signing/key.pem VELMORA_SIGN_CERT=$signing/cert.pem VELMORA_SIGN_PASSWORD_FILE=$signing/passphrase \
  package_copy build/release-next.log
check "the copy was packaged at $next, signed" test $? -eq 0
grep '^package: ' build/release-next.log | sed 's/^/  /'
next_msi=$copy/dist/velmora-$next.msi
next_dll=$copy/build/package/velmora-$next-win32/velmora.dll
check "version $next is another product" differ "product codes" "$(code "$msi" PRODUCT)" "$(code "$next_msi" PRODUCT)"
minor_version=$major.$((minor + 1)).0
raise_version "$minor_version" &&
  (cd "$copy" && export CCACHE_DISABLE=1 && cmake --preset win32 >/dev/null &&
    cmake --build --preset win32 --target velmora_typelib >"$root/build/release-typelib.log" 2>&1)
check "the copy built its type library at version $minor_version" test $? -eq 0
check "  ... and it is this version's, byte for byte: the TypeLib keys stay where they are" \
  same_bytes build/win32/generated/velmora.tlb "$copy/build/win32/generated/velmora.tlb"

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

value_in() {  # value_in REG KEY [NAME]: the data of a value, read by that reg.exe; the default without NAME
  local tool=$1 which=(/ve)
  shift
  [ $# -gt 1 ] && which=(/v "$2")
  "$wine" "$tool" query "$1" "${which[@]}" </dev/null 2>/dev/null | tr -d '\r' |
    sed -n 's/^    .*    REG_[A-Z_]*    //p'
}
value() {  # value KEY [NAME]: in the 32-bit view
  value_in "$reg32" "$@"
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

# --- Upgrade and downgrade ------------------------------------------------
# The next version (signed, from the copy) over the current one: a major
# upgrade. Wine's msiexec shows no message under /qn (nor logs the refusal's
# text): the refusal is read from the package's launch condition, formatted
# with the property values the installer logged, as the installer formats
# it for its message box.
section "the upgrade to $next, and the refused downgrade"
next_windows="Z:$next_msi"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
products() {  # the product codes the list of installed programs names Velmora, both registry views, on one line
  local tool key
  for tool in reg "$reg32"; do
    "$wine" "$tool" query "$uninstall_key" </dev/null 2>/dev/null | tr -d '\r' | sed -n 's/.*\\\({[0-9A-Fa-f-]*}\)$/\1/p' |
      while read -r key; do
        [ "$(value_in "$tool" "$uninstall_key\\$key" DisplayName)" = Velmora ] && echo "$key"
      done
  done | sort -u | paste -sd ' '
}
refusal() {  # refusal LOG: the downgrade's message, formatted with the properties of LOG
  local template
  template=$(msiinfo export "$msi" LaunchCondition | tr -d '\r' | awk -F'\t' 'NR > 3 && $1 == "NOT WIX_DOWNGRADE_DETECTED" { print $2 }')
  tr -d '\r' <"$1" | awk -v template="$template" '
    /^Property\([SC]\): / {
      line = substr($0, index($0, ": ") + 2)
      split_at = index(line, " = ")
      if (split_at > 0) value[substr(line, 1, split_at - 1)] = substr(line, split_at + 3)
    }
    END {
      rest = template
      while (match(rest, /\[[A-Za-z_][A-Za-z0-9_.]*\]/)) {
        out = out substr(rest, 1, RSTART - 1) value[substr(rest, RSTART + 1, RLENGTH - 2)]
        rest = substr(rest, RSTART + RLENGTH)
      }
      print out rest
    }'
}
names_both() {  # names_both LOG: the refusal names the installed version and the package's
  local message
  message=$(refusal "$1")
  case $message in
    *"Velmora $next is installed"*"older version $version"*) return 0 ;;
  esac
  echo "          the message: '$message'"
  return 1
}
next_in_place() {  # next_in_place COUNT: one product, the next version's; its DLL; the counts COUNT
  local ok=0
  is "$(code "$next_msi" PRODUCT)" "$(products)" || ok=1
  cmp -s "$next_dll" "$install_dir/velmora.dll" || { echo "          the install folder does not hold $next's velmora.dll"; ok=1; }
  registered_once_more "$1" || ok=1
  return $ok
}

msiexec /i "$msi_windows"
check "msiexec /i $version" test $? -eq 0
check "one product is listed, $version" is "$(code "$msi" PRODUCT)" "$(products)"
msiexec /i "$next_windows"
check "msiexec /i $next over $version succeeds" test $? -eq 0
check "one product is listed, $next; the install folder holds $next's (signed) DLL; counts 1" next_in_place 1
check "velmora-host in the install folder plays $example against the signed $next DLL" plays "$install_dir"
msiexec /i "$msi_windows"
refused=$?
check "msiexec /i $version over $next is refused" test $refused -ne 0
check "  ... with a message that names both versions" names_both "build/msiexec-$msi_runs.log"
check "  ... and changes nothing: one product, $next; its DLL; counts 1" next_in_place 1
msiexec /x "$next_windows"
check "msiexec /x $next succeeds" test $? -eq 0
check "after the upgrade's round trip nothing of Velmora is left" nothing_left

msiexec /i "$msi_windows"
check "msiexec /i $version, again" test $? -eq 0
mkdir -p "$other_dir"
cp "$dll" "$other_dir/"
(cd "$other_dir" && "$wine" "$regsvr32" /s velmora.dll </dev/null >/dev/null 2>&1)
check "a second product registers the DLL from its own folder: counts 2" registered_once_more 2
msiexec /i "$next_windows"
check "msiexec /i $next over $version, with the second product there" test $? -eq 0
check "one product is listed, $next; its DLL; counts still 2" next_in_place 2
msiexec /x "$next_windows"
check "msiexec /x $next leaves the second product's registration: count 1" registered_once_more 1
(cd "$other_dir" && "$wine" "$regsvr32" /s /u velmora.dll </dev/null >/dev/null 2>&1)
rm -rf "$other_dir"
check "after the second product's unregistration nothing of Velmora is left" nothing_left

finish
