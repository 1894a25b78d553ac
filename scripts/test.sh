#!/usr/bin/env bash
# Runs every test: the platform-neutral parts natively under AddressSanitizer
# and UBSan, then the Windows build under Wine. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

cmake --preset mingw-x86 >/dev/null
cmake --build --preset mingw-x86
source scripts/wine-prefix.sh
ctest --preset mingw-x86
