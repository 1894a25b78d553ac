#!/usr/bin/env bash
# The main job: builds the add-in and the Excel stand-in, then, under
# Wine in a throwaway prefix, opens the real regex.xll in the stand-in as Excel
# does, evaluates a handful of formulas and lists the registered functions as
# Excel's function wizard shows them. See host/README.md for xlhost.exe.
# The build is the 32-bit one unless named: scripts/run.sh mingw-x64.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-mingw-x86}"
case "$preset" in
  mingw-x86|mingw-x64) ;;
  *) echo "usage: scripts/run.sh [mingw-x86|mingw-x64]" >&2; exit 2 ;;
esac
bash scripts/setup.sh

# The build speaks only when it fails.
echo "Building build/$preset/regex.xll and the Excel stand-in..."
build_log="$(mktemp)"
if ! { cmake --preset "$preset" && cmake --build --preset "$preset"; } >"$build_log" 2>&1; then
  grep -E -A3 'error|Error' "$build_log" >&2 || cat "$build_log" >&2
  rm -f "$build_log"
  exit 1
fi
rm -f "$build_log"
source scripts/wine-prefix.sh

host() {
  (cd "build/$preset" && ../../scripts/wine-run xlhost.exe "$@")
}

formulas=(
  'REGEX.MATCH("abc", "a.c")'
  'REGEX.MATCH("abcd", "a.c")'
  'REGEX.REPLACE("a-b-c", "-", "+")'
  'REGEX.REPLACE("a-b-c", "-", "+", REGEX_FORMAT_FIRST_ONLY())'
  'REGEX.SEARCH("key=value", "(\w+)=(\w+)")'
  'REGEX.SEARCH("abc", "[0-9]+")'
  'REGEX_MATCH_NOT_BOL()+REGEX_MATCH_NOT_EOL()'
  'REGEX.MATCH("abc", "^abc$", REGEX_MATCH_NOT_BOL()+REGEX_MATCH_NOT_EOL())'
  'REGEX.MATCH("Café", "CAFÉ", REGEX_ICASE())'
  'REGEX.SEARCH("a1 b22 c333", "\d+", REGEX_SEARCH_ALL())'
  'REGEX.REPLACE({"a-b";"c-d"}, "-", {"+","*"})'
  'REGEX.SEARCH({"key=value";"none";"a=b"}, "(\w+)=(\w+)")'
  'REGEXTEST("Order 66", "\d+")'
  'REGEXEXTRACT("O my Luve red rose", "O my (\w+) red (\w+)", 2)'
  'REGEXREPLACE("0000abcd", "0", "1", -1)'
  'REGEXEXTRACT("price: $30", "(?<=\$)\d+")'
)
for formula in "${formulas[@]}"; do
  echo "=$formula"
  host regex.xll --leaks "$formula" | sed 's/^/    /'
done

# Unicode text, and a whole 32,767-character cell (longer than a command
# line can be, so it comes as the cell A1 of a one-line batch).
unicode='REGEX.SEARCH("café=東京", "(\S+)=(\S+)")'
echo "=$unicode"
host regex.xll --leaks "$unicode" | sed 's/^/    /'
cell_file="$(mktemp)"
trap 'rm -f "$cell_file"; cleanup_wine_prefix' EXIT
{ printf 'ab%.0s' $(seq 16383); echo a; } >"$cell_file"
long='REGEX.REPLACE(A1, "(a|b)*b", "whole cell, ")'
echo "=$long, where A1 holds abab...a (32,767 characters)"
host regex.xll --leaks --batch "$(winepath -w "$cell_file")" "$long" | sed 's/^/    /'

# Where Excel has Excel 365's functions built in, the add-in leaves them to it.
built_in='REGEXTEST("a", "a")'
echo "=$built_in, in an Excel that has REGEXTEST built in"
host regex.xll --leaks --built-in REGEXTEST,REGEXEXTRACT,REGEXREPLACE "$built_in" | sed 's/^/    /'

echo
echo "The function wizard's view of regex.xll:"
host regex.xll --list
