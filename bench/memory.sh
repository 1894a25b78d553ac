#!/usr/bin/env bash
# Builds bench/memory_bench.cpp for 32-bit and 64-bit Windows, once with
# each of the two memories (malloc on the process heap, lumo/memory.cpp; a
# heap for each thread, lumo/memory_win32.cpp), runs the four programs under
# Wine in a throwaway prefix and prints one table row per width and thread
# count: the calls per second of each memory, and each against one thread.
# Usage: bench/memory.sh [CALLS_PER_THREAD] (default 100000).
#
# bench/memory.sh workers [BUILD_DIR] instead runs the workers' and caches'
# runs of bench/workers_memory_bench.cpp (default build/mingw-x86, already
# built), each in a process of its own, and prints their lines.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = workers ]; then
  build="$(realpath "${2:-build/mingw-x86}")"
  source scripts/wine-prefix.sh
  for run in long patterns; do
    (cd "$build" && wine workers_memory_bench.exe "$run" 10 | tr -d '\r')
  done
  exit 0
fi
calls="${1:-100000}"
source scripts/wine-prefix.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; cleanup_wine_prefix' EXIT

for width in x86 x64; do
  triple=$([ "$width" = x86 ] && echo i686-w64-mingw32 || echo x86_64-w64-mingw32)
  for memory in memory memory_win32; do
    "$triple-g++-posix" -O2 -std=c++20 -I. bench/memory_bench.cpp "lumo/$memory.cpp" \
        -static -static-libgcc -static-libstdc++ -o "$work/$width-$memory.exe"
    wine "$work/$width-$memory.exe" "$calls" | tr -d '\r' >"$work/$width-$memory.txt"
  done
done

python3 - "$work" <<'PY'
import sys
work = sys.argv[1]
def rows(name):
    with open(f"{work}/{name}.txt") as f:
        return [(int(t), float(rate)) for t, _, rate in (line.split() for line in f)]
print("| width | threads | process heap, calls/s | vs 1 thread | thread heaps, calls/s | vs 1 thread | thread heaps / process heap |")
print("|---|---:|---:|---:|---:|---:|---:|")
for width in ("x86", "x64"):
    shared, own = rows(f"{width}-memory"), rows(f"{width}-memory_win32")
    for (threads, a), (_, b) in zip(shared, own):
        print(f"| {width} | {threads} | {a:,.0f} | {a / shared[0][1]:.2f} | {b:,.0f} | {b / own[0][1]:.2f} | {b / a:.2f} |")
PY
