#!/usr/bin/env bash
# The main job: builds the 32-bit add-in and the Excel stand-in, then, under
# Wine in a throwaway prefix, opens the real regex.xll in the stand-in as Excel
# does, evaluates a handful of formulas and lists the registered functions as
# Excel's function wizard shows them. See host/README.md for xlhost.exe.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

cmake --preset mingw-x86 >/dev/null
cmake --build --preset mingw-x86
source scripts/wine-prefix.sh

host() {
  (cd build/mingw-x86 && ../../scripts/wine-run xlhost.exe "$@")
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
