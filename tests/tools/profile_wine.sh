#!/usr/bin/env bash
# zor_profile.exe, which scripts/run --profile runs, under Wine: the same
# collapsed stacks of the fixture as zortool run --profile; native
# callbacks inside the native call of the method that made it and a thread
# of its own, each with their callees; no profile without ZOR_PROFILE; an
# error for a folder that cannot be made.
# usage: profile_wine.sh WINE_RUN ZORTOOL_EXE ZOR_PROFILE_EXE
set -euo pipefail
wine_run=$1 zortool=$2 zor_profile=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/scratch.sh"

cp "$here/profiled.zasm" "$here/profiled_callbacks.zasm" .
"$wine_run" "$zortool" asm profiled.zasm profiled.zor
"$wine_run" "$zortool" asm profiled_callbacks.zasm callbacks.zor

code=0
ZOR_PROFILE=out "$wine_run" "$zor_profile" profiled.zor 2>stderr.log || code=$?
[ "$code" = 15 ] || fail "profiled.zor: exit $code: $(cat stderr.log)"
cmp -s out/stacks.folded "$here/profiled.folded" || fail "stacks.folded: $(cat out/stacks.folded)"
grep -qE '^ +4 +16 +16 +[0-9.]+ +[0-9.]+  Leaf$' out/methods.txt || fail "methods.txt: $(cat out/methods.txt)"
grep -qE '^ +4 +[0-9.]+  profiled\.zasm:11  ldvint 0$' out/lines.txt || fail "lines.txt: $(cat out/lines.txt)"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' out/flame.svg ||
    fail "flame.svg is not well-formed"

code=0
ZOR_PROFILE=callbacks "$wine_run" "$zor_profile" callbacks.zor 2>stderr.log || code=$?
[ "$code" = 7 ] || fail "callbacks.zor: exit $code: $(cat stderr.log)"
# One callback per monitor that Wine reports.
monitors=$(awk '$6 == "MonitorEnumProc" { print $1 }' callbacks/methods.txt)
[ "${monitors:-0}" -ge 1 ] || fail "no callback: $(cat callbacks/methods.txt)"
expected="ThreadProc 3
ThreadProc;Leaf 4
WinMain 19
WinMain;Walker 8
WinMain;Walker;MonitorEnumProc $((5 * monitors))
WinMain;Walker;MonitorEnumProc;Leaf $((4 * monitors))"
[ "$(cat callbacks/stacks.folded)" = "$expected" ] ||
    fail "callbacks' stacks.folded: $(cat callbacks/stacks.folded)"

# Without ZOR_PROFILE it is zor.exe.
code=0
"$wine_run" "$zor_profile" profiled.zor >/dev/null 2>&1 || code=$?
[ "$code" = 15 ] || fail "unprofiled: exit $code"
code=0
ZOR_PROFILE=nope/out "$wine_run" "$zor_profile" profiled.zor 2>stderr.log || code=$?
[ "$code" = 1 ] || fail "a folder in a missing one: exit $code"
grep -q '^error: nope/out: cannot create the folder: ' stderr.log || fail "nope/out: $(cat stderr.log)"
exit $((failures > 0))
