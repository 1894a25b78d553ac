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

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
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
)
for formula in "${formulas[@]}"; do
  echo "=$formula"
  host regex.xll --leaks "$formula" | sed 's/^/    /'
done

echo
echo "The function wizard's view of regex.xll:"
host regex.xll --list
