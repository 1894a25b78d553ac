#!/usr/bin/env bash
# Runs every test: the platform-neutral parts natively under AddressSanitizer
# and UBSan, the code that runs on many threads under ThreadSanitizer, then
# the 32-bit and the 64-bit Windows builds under Wine, each in
# a throwaway Wine prefix. The Wine tests run one at a time: they share the
# prefix, and with it the persisted alert level. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset native >/dev/null
cmake --build --preset native
ctest --preset native

cmake --preset tsan >/dev/null
cmake --build --preset tsan
ctest --preset tsan

for preset in mingw-x86 mingw-x64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  (source scripts/wine-prefix.sh && ctest --preset "$preset")
done
