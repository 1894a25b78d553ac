#!/usr/bin/env bash
# End to end under Wine: the stand-in's batch mode applies a formula to each
# line of a 100,000-line column through the real regex.xll. Two columns: one
# pattern for the whole column (the subject is the line), and a distinct
# pattern on every line (the pattern is the line, so every call compiles).
# A one-line run gives the start-up cost, which is subtracted, and the column
# evaluated as the bare cell (formula A1) the stand-in's own cost per line.
# Then the one-pattern column through the wide twin on 1, 2, 4, 8 and all
# cores (--threads), as Excel's multi-threaded recalculation calls it, and
# as one call over the whole column A:A: the whole batch and the add-in's call
# alone.
# Usage: bench/batch.sh [BUILD_DIR] (default build/mingw-x86, already built).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
build="$(realpath "${1:-build/mingw-x86}")"
source scripts/wine-prefix.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"; cleanup_wine_prefix' EXIT
lines=100000

python3 - "$work" "$lines" <<'PY'
import sys
work, n = sys.argv[1], int(sys.argv[2])
with open(f"{work}/subjects.txt", "w") as f:
    for i in range(n):
        f.write(f"key{i}=value{i * 7}\n")
with open(f"{work}/patterns.txt", "w") as f:
    for i in range(n):
        f.write(f"(\\w+)=(\\w+)|x{i}\n")
with open(f"{work}/one.txt", "w") as f:
    f.write("key=value\n")
PY

seconds() {
    local file=$1 formula=$2 start end
    shift 2
    start=$(date +%s.%N)
    (cd "$build" && "$root/scripts/wine-run" xlhost.exe regex.xll --quiet "$@" --batch "$(winepath -w "$file")" "$formula" >"$work/out.txt")
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}

one_pattern='REGEX.SEARCH(A1, "(\w+)=(\w+)")'
distinct='REGEX.SEARCH("colour=blue", A1)'
seconds "$work/one.txt" "$one_pattern" >/dev/null  # warm the prefix
startup=$(seconds "$work/one.txt" "$one_pattern")
bare=$(seconds "$work/subjects.txt" 'A1')
column=$(seconds "$work/subjects.txt" "$one_pattern")
head -2 "$work/out.txt" | tr '\t' ' '
[ "$(wc -l <"$work/out.txt")" -eq "$lines" ]
distinct_column=$(seconds "$work/patterns.txt" "$distinct")
head -1 "$work/out.txt" | tr '\t' ' '
python3 - "$startup" "$bare" "$column" "$distinct_column" "$lines" <<'PY'
import sys
startup, bare, column, distinct, n = map(float, sys.argv[1:])
host = bare - startup
one = column - startup
many = distinct - startup
per = lambda t: t / n * 1e6
print(f"start-up (one line):                {startup:7.2f} s")
print(f"bare cell A1, {int(n)} lines:        {host:7.2f} s  {per(host):7.2f} us per cell (the stand-in)")
print(f"one pattern, {int(n)} lines:         {one:7.2f} s  {per(one):7.2f} us per cell, {per(one - host):7.2f} in the add-in")
print(f"distinct patterns, {int(n)} lines:   {many:7.2f} s  {per(many):7.2f} us per cell, {per(many - host):7.2f} in the add-in")
print(f"distinct / one pattern, whole cells: {many / one:7.1f}")
print(f"distinct / one pattern, in the add-in: {(many - host) / (one - host):7.1f}")
PY

# The batch itself as the stand-in times it (--timing: reading the lines,
# calculating, the results' text; start-up and output left out), the least
# of three runs, with the formula and the options given. A batch over A:A
# gives a second figure, the add-in's call alone, also the least of three.
batch_seconds() {
    local formula=$1
    shift
    : >"$work/timing.txt"
    for run in 1 2 3; do
        (cd "$build" && "$root/scripts/wine-run" xlhost.exe regex.xll --quiet --timing "$@" \
             --batch "$(winepath -w "$work/subjects.txt")" "$formula" 2>>"$work/timing.txt" >"$work/out.txt")
    done
    python3 - "$work/timing.txt" <<'PY'
import re, sys
batch, call = [], []
for line in open(sys.argv[1]):
    m = re.search(r" took ([0-9.]+) s(?: \(the add-in's call ([0-9.]+) s\))?", line)
    if m:
        batch.append(float(m[1]))
        if m[2]:
            call.append(float(m[2]))
print(min(batch), *([min(call)] if call else []))
PY
}

# One line: the label, then the seconds it took, per cell and the speed-up on
# one thread; with a second time, the same for the add-in's call alone.
figure() {
    python3 - "$reference" "$lines" "$@" <<'PY'
import sys
one, n = map(float, sys.argv[1:3])
shown = lambda t: f"{t:7.3f} s  {t / n * 1e6:6.2f} us per cell  speed-up {one / t:5.2f}"
line = f"{sys.argv[3] + ':':<19}{shown(float(sys.argv[4]))}"
if len(sys.argv) > 5:
    line += f"  (the add-in's call {shown(float(sys.argv[5])).strip()})"
print(line)
PY
}

echo
echo "The one-pattern column on worker threads (--threads), the batch as the stand-in times it:"
reference=""
for threads in 1 2 4 8 $(nproc); do
    took=$(batch_seconds "$one_pattern" --threads "$threads")
    [ -n "$reference" ] || { reference=$took; cp "$work/out.txt" "$work/one_thread.txt"; }
    cmp -s "$work/out.txt" "$work/one_thread.txt" || { echo "$threads threads: results differ" >&2; exit 1; }
    figure "$(printf '%4d threads' "$threads")" "$took"
done

# The same column as one call over A:A, which the add-in's wide twin answers
# row by row in one array: the whole batch, and the add-in's call alone (from
# just before the call to just after its xlAutoFree12).
read -r took call <<<"$(batch_seconds 'REGEX.SEARCH(A:A, "(\w+)=(\w+)")')"
cmp -s "$work/out.txt" "$work/one_thread.txt" || { echo "one call over A:A: results differ" >&2; exit 1; }
figure "one call over A:A" "$took" "$call"
