#!/usr/bin/env bash
# Installs the Debian packages the three builds need, once. Safe to run again:
# it installs only what is missing. Needs root, or sudo.
#   setup.sh           what the builds, the test suites and the release
#                      package need
#   setup.sh --bench   that, and what only the benchmarks and their report
#                      need (scripts/bench.sh); the Linux build itself needs
#                      widl, Wine's .idl files and its stdole2.tlb too
set -euo pipefail

common=(
  cmake make g++ googletest ccache
  jq                   # the suites' summaries read ctest's list of tests (scripts/suite-summary.sh)
  nlohmann-json3-dev   # the host program reads its scenarios with it (header-only)
  valgrind             # the memcheck pass over the test programs (scripts/memcheck.sh)
)
# Google Benchmark, and gnuplot and Python's standard library for the report.
bench=(libbenchmark-dev gnuplot-nox python3)
windows=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix
  mingw-w64-tools   # widl
  libwine-dev       # the standard .idl files widl imports
  wine64            # runs the win64 test programs; also ships stdole2.tlb
  wine32:i386       # runs the win32 (deliverable) test programs
  xvfb              # a virtual display: Wine's shell opens folders and documents only on one
  x11-apps imagemagick  # xwd and convert: the screenshot of that display
)
# The release (scripts/package.sh) and its test (scripts/release-test.sh).
release=(
  faketime          # widl writes the time it runs into the type library
  zip unzip         # the package, and the check of its sums
  wixl msitools     # the installer: wixl writes it, msibuild adds the registration
  osslsigncode      # Authenticode: signs the DLL and the installer, and verifies them
  openssl           # the signer's name; the release test's throwaway certificate
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=("${common[@]}" "${windows[@]}" "${release[@]}")
[ "${1:-}" = "--bench" ] && packages+=("${bench[@]}")

# wine32 is an i386 package: the architecture must be known to dpkg before
# apt can even name it.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
$sudo apt-get update -qq
# No recommends: nothing beyond what the builds and the suites use.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
