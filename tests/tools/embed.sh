#!/usr/bin/env bash
# Embeds programs in copies of zor.exe both ways, through the Windows resource
# service (zortool.exe under Wine) and through zortool's own resource writer
# (the linux-i386 zortool), and checks that the copies run the programs in exe
# mode, that an independent reader finds exactly the embedded image, that
# embedding again replaces it, and that a runtime that is no PE image and a
# folder that does not exist fail cleanly.
# usage: embed.sh EMULATOR ZORTOOL_EXE ZOR_EXE LINUX_ZORTOOL
set -euo pipefail
emulator=$1 zortool_exe=$2 zor_exe=$3 linux_zortool=$4
here=$(cd "$(dirname "$0")" && pwd)
[ -x "$linux_zortool" ] || { echo "embed: no linux-i386 zortool at $linux_zortool; build that preset first"; exit 77; }
python=
for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import pefile' 2>/dev/null; then python=$candidate; break; fi
done
[ -n "$python" ] || { echo "embed: no Python with pefile (python3-pefile)"; exit 77; }

source "$here/scratch.sh"

windows() { "$emulator" "$zortool_exe" "$@"; }
own() { "$linux_zortool" "$@"; }

# Runs an embedded copy in its own folder (error reports land beside it).
exit_code_of() {
    local status=0
    "$emulator" "./$1" >/dev/null 2>&1 || status=$?
    echo "$status"
}

# The copy holds one resource, "BIN", whose bytes are exactly the image.
check_resources() {
    local exe=$1 image=$2 listing
    listing=$("$python" "$here/pe_resources.py" "$exe" "$exe.bin")
    [ "$listing" = "10 BIN 1033 $(stat -c %s "$image")" ] || fail "$exe: resources: $listing"
    cmp -s "$exe.bin" "$image" || fail "$exe: BIN is not the image"
}

cp "$zor_exe" zor.exe
windows asm "$here/exe_mode.zasm" exe_mode.zor
windows asm "$here/exit_seven.zasm" exit_seven.zor

for way in windows own; do
    $way embed exe_mode.zor "$way.exe" --runtime zor.exe
    check_resources "$way.exe" exe_mode.zor
    [ "$(exit_code_of "$way.exe")" = 42 ] || fail "$way.exe does not run in exe mode"
    # Again, into the copy itself: the image is replaced, not added.
    $way embed "$here/exit_seven.zasm" "$way.again.exe" --runtime "$way.exe"
    check_resources "$way.again.exe" exit_seven.zor
    [ "$(exit_code_of "$way.again.exe")" = 7 ] || fail "$way.again.exe does not run the new image"

    printf 'no executable' >not_pe.exe
    head -c 2000 zor.exe >truncated.exe
    for runtime in not_pe.exe truncated.exe; do
        if $way embed exe_mode.zor "$way.bad.exe" --runtime "$runtime" 2>error.txt; then
            fail "$way: embedding into $runtime succeeded"
        fi
        grep -q "^error: $runtime: " error.txt || fail "$way: $runtime: $(cat error.txt)"
        [ ! -e "$way.bad.exe" ] && [ ! -e "$way.bad.exe.part" ] || fail "$way: $runtime left a file"
    done
    # A folder that does not exist: the error names the file and the reason.
    if $way embed exe_mode.zor "ship/$way.exe" --runtime zor.exe 2>error.txt; then
        fail "$way: embedding into a missing folder succeeded"
    fi
    tr -d '\r' <error.txt | grep -qx "error: ship/$way.exe: cannot write: No such file or directory" ||
        fail "$way: missing folder: $(cat error.txt)"
done
exit $((failures > 0))
