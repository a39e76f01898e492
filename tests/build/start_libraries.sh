#!/usr/bin/env bash
# zor.exe starts with the libraries of a trivial executable: its import
# table names kernel32 and msvcrt only, and an empty program under Wine
# loads none of the system libraries that the runtime binds on first use
# (nor the theme library of painting).
#
# usage: start_libraries.sh OBJDUMP WINE_ENV ZORTOOL_EXE ZOR_EXE SDK_DIR
set -euo pipefail
objdump=$1 wine_env=$2 zortool=$3 zor_exe=$4 sdk=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

imports=$("$objdump" -p "$zor_exe" | sed -n 's/^\tDLL Name: //p' | tr 'A-Z' 'a-z' | sort | paste -sd' ')
[ "$imports" = "kernel32.dll msvcrt.dll" ] || { echo "zor.exe imports: $imports"; exit 1; }

source "$wine_env"
unset DISPLAY
cp "$zor_exe" "$work/zor.exe"
cat > "$work/empty.zasm" <<ZASM
[METADATA]
include "$sdk/system.zasm"
[/METADATA]
[SOURCE]
include "$sdk/system_methods.zasm"
method WinMain.[f:1][p:04][r:i][v:pppi]
ldint 7
return
[/SOURCE]
ZASM
cd "$work"
wine "$zortool" asm empty.zasm empty.zor
set +e
WINEDEBUG=+loaddll wine ./zor.exe empty.zor 2> loaded
code=$?
set -e
[ "$code" -eq 7 ] || { echo "the empty program exited with $code"; cat loaded; exit 1; }
# The trace names every library as it loads: kernel32 proves that it ran.
grep -qi 'Loaded L".*kernel32\.dll"' loaded || { echo "no library trace:"; cat loaded; exit 1; }
if grep -Ei 'Loaded L".*(user32|gdi32|ole32|oleaut32|advapi32|uxtheme)\.dll"' loaded; then
  echo "the empty program loaded the libraries above"; exit 1
fi
echo "start libraries: ok ($imports)"
