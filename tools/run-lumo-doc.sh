#!/usr/bin/env bash
# Runs LUMO.DOC on the built regex.xll in the Excel stand-in, with the
# help-tool stand-ins installed into a throwaway ProgramFiles tree, and shows
# what it left on disk. Usage: tools/run-lumo-doc.sh [BUILD_DIR]
# (default build/mingw-x86, built with `cmake --build --preset mingw-x86`).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/mingw-x86}")
for file in xlhost.exe XLCALL32.dll regex.xll BuildAssembler.exe ChmBuilder.exe DBCSFix.exe hhc.exe; do
  [ -f "$build/$file" ] || { echo "run-lumo-doc: $build/$file is missing; build the mingw-x86 preset first" >&2; exit 2; }
done

work=$(mktemp -d /tmp/lumo-doc.XXXXXX)
programs="$work/ProgramFiles"
install="$programs/Corvane/lumo"
sandcastle="$install/Sandcastle"
mkdir -p "$sandcastle/ProductionTools" "$install/config" "$programs/HTML Help Workshop" "$work/Add-ins"
cp "$build"/{BuildAssembler,ChmBuilder,DBCSFix}.exe "$sandcastle/ProductionTools/"
cp "$build/hhc.exe" "$programs/HTML Help Workshop/"
echo '<configuration />' > "$install/config/conceptual.config"
echo '<content />' > "$install/config/shared_content.xml"
for folder in icons scripts styles; do
  mkdir -p "$sandcastle/Presentation/vs2005/$folder"
  echo "$folder" > "$sandcastle/Presentation/vs2005/$folder/$folder.txt"
done
cp "$build/regex.xll" "$work/Add-ins/"

source scripts/wine-prefix.sh
# Wine gives every 32-bit process ProgramFiles from ProgramFiles(x86), so both are set.
dos_programs=$(winepath -w "$programs")
status=0
wine cmd /c "set ProgramFiles=$dos_programs&& set ProgramFiles(x86)=$dos_programs&& $(winepath -w "$build/xlhost.exe") --leaks $(winepath -w "$work/Add-ins/regex.xll") --run LUMO.DOC" || status=$?

echo
echo "LUMO.DOC left in $work/Add-ins:"
(cd "$work/Add-ins" && find . -maxdepth 2 | sort | sed 's/^\.\///' | grep -v '^\.$')
exit $status
