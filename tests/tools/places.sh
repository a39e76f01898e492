#!/usr/bin/env bash
# The source lines of what a user sees of a run: an unhandled error in an
# included file named at its file:line by run and by locate (also in an
# image without the assembler's line map: the image text's line), the trace
# with its places, standard function names and operands, the dump with
# fields by name and its load reports at their lines; a program's own
# resource of the map's name is its own.
# usage: places.sh ZORTOOL
set -euo pipefail
zortool=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/scratch.sh"
unset ASAN_OPTIONS

# A program whose division by zero lies in an included file.
cp -r "$here/ratio/." .
"$zortool" asm main.zasm main.zor
code=0
"$zortool" run main.zor >/dev/null 2>stderr.log || code=$?
[ "$code" = 3 ] || fail "run: exit $code"
[ "$(tail -n 1 stderr.log)" = "lib/ratio.zasm:6: error: Division by zero." ] ||
    fail "run: $(tail -n 1 stderr.log)"
grep -qF 'Line Number       (189)' stderr.log || fail "the report's own text changed: $(cat stderr.log)"
reports=(main.zor_error_*.txt)
[ ${#reports[@]} = 1 ] || fail "reports: ${reports[*]}"
[ "$("$zortool" locate main.zor "${reports[0]}")" = "lib/ratio.zasm:6: error: Division by zero." ] ||
    fail "locate: $("$zortool" locate main.zor "${reports[0]}")"
# An image without the map: the line of its text.
"$zortool" unpack main.zor main.txt
{ sed '/^\[RESOURCE\]\r$/,$d' main.txt; printf '\0'; } >plain.txt
"$zortool" pack plain.txt plain.zor
[ "$("$zortool" locate plain.zor "${reports[0]}")" = "plain.zor:193: error: Division by zero." ] ||
    fail "locate without a map: $("$zortool" locate plain.zor "${reports[0]}")"
if "$zortool" locate main.zor nope.txt 2>stderr.log; then fail "locate of a missing report"; fi
[ "$(cat stderr.log)" = "error: nope.txt: cannot read: No such file or directory" ] ||
    fail "locate nope.txt: $(cat stderr.log)"

cat >names.zasm <<'SOURCE'
[METADATA]
include "system.zasm"
[/METADATA]
[SOURCE]
include "system_methods.zasm"
method WinMain.[f:1][p:04][r:i][v:pppi]
ldstr "abc"
callstd Length
empty
ldint 0
ldpstr Exception.FMessage ; the message of no exception
return
[/SOURCE]
SOURCE
"$zortool" asm names.zasm names.zor
"$zortool" run --trace=WinMain names.zor >/dev/null 2>trace.log || true
for line in 'names.zasm:8: WinMain:2 callstd Length | (string) "abc"' \
    'names.zasm:11: WinMain:5 ldpstr Exception.FMessage @4 | (int) 0' \
    'names.zasm:11: error: Null pointer access'; do
    grep -qxF -- "$line" trace.log || fail "trace: no '$line' in $(cat trace.log)"
done
dump=$("$zortool" dump names.zor --method WinMain)
grep -qx '       5  ldpstr    Exception.FMessage @4   ; names.zasm:11' <<<"$dump" ||
    fail "dump: $dump"
grep -qx '       2  callstd   Length  (hash 0x[0-9A-F]*)   ; names.zasm:8' <<<"$dump" ||
    fail "dump: $dump"

cat >orphan.zasm <<'SOURCE'
[METADATA]
include "system.zasm"
class Orphan Nowhere 0 Demo
[/METADATA]
SOURCE
"$zortool" asm --no-check orphan.zasm orphan.zor
"$zortool" dump orphan.zor >/dev/null 2>stderr.log
grep -qx 'orphan.zasm:3: warning: Undefined base class <Nowhere> for <Orphan>' stderr.log ||
    fail "dump's load report: $(cat stderr.log)"

# The program's own resource of the map's name is the one it loads.
cat >resource.zasm <<'SOURCE'
[METADATA]
include "system.zasm"
[/METADATA]
[RESOURCE]
zasm.lines
0102030405
[/RESOURCE]
[SOURCE]
include "system_methods.zasm"
method WinMain.[f:1][p:04][r:i][v:pppip]
ldstr "zasm.lines"
callstd LoadRes
stvptr 4
ldvptr 4
ldpint resource.size
return
[/SOURCE]
SOURCE
"$zortool" asm resource.zasm resource.zor
code=0
"$zortool" run resource.zor 2>stderr.log || code=$?
[ "$code" = 5 ] || fail "the program's resource: exit $code $(cat stderr.log)"
exit $((failures > 0))
