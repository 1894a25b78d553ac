#!/usr/bin/env bash
# Fuzzes the worksheet functions for a bounded time: builds the libFuzzer
# target (clang, AddressSanitizer, UBSan) and runs it from the seed corpus
# for SECONDS (default 60). Any crash, sanitizer report, or input that takes
# longer than 10 s (a call past its budget) fails the run; the input is left
# in build/fuzz/ as crash-* or timeout-*.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/setup.sh

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target regex_fuzz
corpus=build/fuzz/corpus
mkdir -p "$corpus"
cd build/fuzz
./fuzz/regex_fuzz -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=800 \
    -print_final_stats=1 "$(pwd)/corpus" ../../fuzz/seeds
