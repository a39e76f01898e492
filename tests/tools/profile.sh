#!/usr/bin/env bash
# zortool run --profile on a fixture of known calls, with an exception
# caught two frames above its throw: the exact calls and instructions per
# method, the collapsed stacks with their weights, the instructions per
# source line, a well-formed flame graph with a rectangle per frame, and the
# errors of a folder that cannot take the profile.
# usage: profile.sh ZORTOOL
set -euo pipefail
zortool=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/scratch.sh"
unset ASAN_OPTIONS

cp "$here/profiled.zasm" .
"$zortool" asm profiled.zasm profiled.zor
code=0
"$zortool" run profiled.zor --profile out >stdout.log 2>stderr.log || code=$?
[ "$code" = 15 ] || fail "run: exit $code: $(cat stderr.log)"
[ "$(cat stderr.log)" = "profile: out/methods.txt out/lines.txt out/stacks.folded out/flame.svg" ] ||
    fail "run: $(cat stderr.log)"

# Calls, own instructions and those with the calls made, by method (the
# times are not checked).
methods=$(awk 'NR > 1 { print $6, $1, $2, $3 }' out/methods.txt)
expected="Exception::Exception 2 18 20
Leaf 4 16 16
Catcher 2 14 48
WinMain 1 7 67
Thrower 2 4 24
Twice 1 4 12
Deeper 2 2 26
object::object 2 2 2"
[ "$methods" = "$expected" ] || fail "methods.txt: $(cat out/methods.txt)"
[ "$(head -n 1 out/methods.txt | tr -s ' ')" = " calls instructions with_calls own_ms total_ms method" ] ||
    fail "methods.txt header: $(head -n 1 out/methods.txt)"

# The handler's Leaf runs in Catcher's stack, not under Thrower's.
cmp -s out/stacks.folded "$here/profiled.folded" || fail "stacks.folded: $(cat out/stacks.folded)"

# Instructions per source line of the fixture, in line order, with the
# line's text.
lines=$(awk '$3 ~ /^profiled.zasm:/ { $2 = ""; print }' out/lines.txt)
expected="4  profiled.zasm:11 ldvint 0
4  profiled.zasm:12 ldint 1
4  profiled.zasm:13 add
4  profiled.zasm:14 return
1  profiled.zasm:16 ldvint 0
1  profiled.zasm:17 callmtd Leaf
1  profiled.zasm:18 callmtd Leaf
1  profiled.zasm:19 return
2  profiled.zasm:21 ldstr \"deep\"
2  profiled.zasm:22 throw Exception
2  profiled.zasm:25 callmtd Thrower
2  profiled.zasm:29 try 4
2  profiled.zasm:30 callmtd Deeper
2  profiled.zasm:33 exc 0
2  profiled.zasm:34 delexc
2  profiled.zasm:36 ldint 5
2  profiled.zasm:37 callmtd Leaf
2  profiled.zasm:38 return
1  profiled.zasm:40 ldint 1
1  profiled.zasm:41 callmtd Twice
1  profiled.zasm:42 callmtd Catcher
1  profiled.zasm:43 add
1  profiled.zasm:44 callmtd Catcher
1  profiled.zasm:45 add
1  profiled.zasm:46 return"
[ "$lines" = "$expected" ] || fail "lines.txt: $(cat out/lines.txt)"
# The system methods' lines are named in their own file.
grep -qE '^ +2 +[0-9.]+  .*/sdk/system_methods\.zasm:[0-9]+  create object$' out/lines.txt ||
    fail "lines.txt without the constructor's lines: $(cat out/lines.txt)"

# The flame graph parses as XML and has one rectangle, with its title, per
# distinct stack prefix (each method of a stack is a frame).
python3 - out/flame.svg out/stacks.folded <<'CHECK' || fail "flame.svg: $(cat out/flame.svg)"
import sys
import xml.etree.ElementTree as ET
svg = ET.parse(sys.argv[1]).getroot()
ns = "{http://www.w3.org/2000/svg}"
frames = set()
for line in open(sys.argv[2]):
    names = line.rsplit(" ", 1)[0].split(";")
    frames.update(tuple(names[:i]) for i in range(1, len(names) + 1))
groups = [g for g in svg.iter(ns + "g") if g.find(ns + "rect") is not None]
assert len(list(svg.iter(ns + "rect"))) == len(frames) == len(groups) == 9, len(groups)
titles = sorted(g.find(ns + "title").text for g in groups)
assert "WinMain (67 instructions, 100.00%)" in titles, titles
assert "Leaf (8 instructions, 11.94%)" in titles, titles
widths = {g.find(ns + "title").text: float(g.find(ns + "rect").get("width")) for g in groups}
assert abs(widths["WinMain (67 instructions, 100.00%)"] - 1180) < 0.01, widths
CHECK

# A program with names that XML must escape stays well-formed.
printf '[METADATA]\ninclude "system.zasm"\n[/METADATA]\n[SOURCE]\ninclude "system_methods.zasm"\n%s\n' \
    $'method A<&>"\'.[f:1][p:00][r:n][v:]\nret\nmethod WinMain.[f:1][p:04][r:i][v:pppi]\ncallmtd A<&>"\'\nldint 0\nreturn\n[/SOURCE]' \
    >names.zasm
"$zortool" asm names.zasm names.zor
"$zortool" run --profile names names.zor 2>/dev/null || fail "run of names.zor"
grep -qxF "WinMain;A<&>\"' 1" names/stacks.folded || fail "names: $(cat names/stacks.folded)"
python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' names/flame.svg ||
    fail "names/flame.svg is not well-formed"

# Folders that cannot take the profile end the command before the run.
expect() { # EXIT STDERR ARGS...
    local want=$1 message=$2 code=0
    shift 2
    "$zortool" "$@" >/dev/null 2>stderr.log || code=$?
    [ "$code" = "$want" ] || fail "zortool $*: exit $code, expected $want: $(cat stderr.log)"
    [ "$(head -n 1 stderr.log)" = "$message" ] || fail "zortool $*: $(head -n 1 stderr.log)"
}
touch file
expect 1 "error: nope/out: cannot create the folder: No such file or directory" \
    run --profile nope/out profiled.zor
expect 1 "error: file: not a folder" run --profile file profiled.zor
mkdir -p taken/methods.txt
expect 1 "error: taken/methods.txt: cannot write: Is a directory" run --profile taken profiled.zor
expect 2 "error: run: option '--profile' needs a value" run profiled.zor --profile
expect 2 "error: run: --trace and --profile exclude each other" \
    run --trace --profile out profiled.zor
expect 1 "error: nope.zor: cannot read: No such file or directory" run --profile out nope.zor
[ ! -e nope ] || fail "a folder was made for a failed command"
exit $((failures > 0))
