#!/usr/bin/env bash
# Installs what building and testing the add-in needs on a Debian 12 machine.
# Idempotent: does nothing when every package is already there.
set -euo pipefail

packages=(
  cmake make g++ googletest                                  # every preset; native, tsan
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix        # mingw-x86, mingw-x64
  dpkg-dev                                                   # their PCRE2, from Debian's source package
  wine wine32:i386 wine64                                    # their tests
  libbenchmark-dev pkg-config libpcre2-dev libre2-dev        # bench
  clang libclang-rt-dev                                      # fuzz
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages (${missing[*]}); run this script as root" >&2
  exit 1
fi
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
