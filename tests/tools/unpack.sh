#!/usr/bin/env bash
# zortool unpack as a user meets a damaged image: it writes the text that it
# could inflate, says on standard error what is wrong and fails; a sound
# container unpacks silently.
# usage: unpack.sh ZORTOOL
set -euo pipefail
zortool=$(realpath "$1")
source "$(dirname "$0")/scratch.sh"

printf '[MANIFEST]\r\nproject:name "Unpacked"\r\n[/MANIFEST]\r\n\0' >text.txt
"$zortool" pack text.txt sound.zor
size=$(stat -c %s sound.zor)
cp sound.zor wrong.zor
last=$(tail -c 1 wrong.zor | od -An -tu1 | tr -d ' ')
# shellcheck disable=SC2059 # the format is the one byte
printf "\\$(printf %03o $((last ^ 0x40)))" | dd of=wrong.zor bs=1 seek=$((size - 1)) conv=notrunc status=none
head -c $((size / 2)) sound.zor >cut.zor
: >empty.zor
printf zo >magic.zor
cp text.txt raw.zor

# file, exit code, standard error, the bytes written (a file holding them).
# The half container's text stops inside its second line, after 22 bytes.
check() {
    local file=$1 code=$2 message=$3 written=$4 got=0
    "$zortool" unpack "$file" out.txt 2>error.txt || got=$?
    [ "$got" = "$code" ] || fail "$file: exit $got, expected $code"
    [ "$(cat error.txt)" = "$message" ] || fail "$file: $(cat error.txt)"
    cmp -s out.txt "$written" || fail "$file: the text written differs"
}
head -c 22 text.txt >start.txt
check sound.zor 0 "" text.txt
check wrong.zor 1 "error: wrong.zor: the checksum after the text is wrong or missing; out.txt holds the 51 bytes of text inflated" text.txt
check cut.zor 1 "error: cut.zor: the data ends before the compressed text does; out.txt holds the 22 bytes of text inflated" start.txt
check empty.zor 1 'error: empty.zor: not a container (it does not begin with "zo"); out.txt holds the 0 bytes of text inflated' empty.zor
check magic.zor 1 "error: magic.zor: the data ends before the compressed text does; out.txt holds the 0 bytes of text inflated" empty.zor
check raw.zor 1 'error: raw.zor: not a container (it does not begin with "zo"); out.txt holds the 0 bytes of text inflated' empty.zor
exit $((failures > 0))
