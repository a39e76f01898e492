#!/usr/bin/env bash
# zortool's command line as a user meets it: every command's errors for
# missing files, files of the wrong kind and bad options (each "error: ..."
# and a non-zero exit), help and version, options in any position, the
# assembler's refusals at file:line:column, include folders, run --strict
# and a run without leak reports.
# usage: cli.sh ZORTOOL
set -euo pipefail
zortool=$1
sdk=$(cd "$(dirname "$0")/../../sdk" && pwd)
source "$(dirname "$0")/scratch.sh"
unset ASAN_OPTIONS

# expect EXIT STDERR ARGS...: zortool ARGS exits with EXIT, and the first
# line of its standard error is STDERR (unless that is "-"); both outputs
# stay in stdout.log and stderr.log.
expect() {
    local want=$1 message=$2 code=0
    shift 2
    "$zortool" "$@" >stdout.log 2>stderr.log || code=$?
    [ "$code" = "$want" ] || fail "zortool $*: exit $code, expected $want: $(cat stderr.log)"
    [ "$message" = - ] || [ "$(head -n 1 stderr.log)" = "$message" ] ||
        fail "zortool $*: $(head -n 1 stderr.log)"
}

program() { # BODY [METADATA [METHODS]]: a program whose WinMain runs BODY
    printf '[METADATA]\ninclude "system.zasm"\n%s[/METADATA]\n[SOURCE]\n' "${2:-}"
    printf 'include "system_methods.zasm"\n%smethod WinMain.[f:1][p:04][r:i][v:pppi]\n' "${3:-}"
    printf '%s\n[/SOURCE]\n' "$1"
}
program $'ldint 3\nreturn' >good.zasm
"$zortool" asm good.zasm good.zor
"$zortool" unpack good.zor good.txt
printf 'text\0with a NUL\n' >binary.zasm
mkdir folder

enoent="cannot read: No such file or directory"
# Missing files, folders and files of the wrong kind.
expect 1 "error: nope.txt: $enoent" pack nope.txt out.zor
expect 1 "error: good.zor: already a Zor image" pack good.zor out.zor
expect 1 "error: nope.zor: $enoent" unpack nope.zor out.txt
expect 1 "error: nope.zasm: $enoent" asm nope.zasm out.zor
expect 1 "error: folder: cannot read: Is a directory" asm folder out.zor
expect 1 "error: good.zor: a Zor image, not a .zasm source" asm good.zor out.zor
expect 1 "error: binary.zasm: a binary file, not a .zasm source" asm binary.zasm out.zor
expect 1 "error: nope.zor: $enoent" dump nope.zor
expect 1 "error: good.zasm: a .zasm source, not an image: assemble it first" dump good.zasm
expect 1 "error: good.txt: not a Zor image: no image text inflates from it" dump good.txt
expect 1 "error: good.zor: no method 'Nowhere'" dump good.zor --method Nowhere
expect 1 "error: nope.zor: $enoent" run nope.zor
expect 1 "error: folder: cannot read: Is a directory" run folder
expect 1 "error: good.zasm: a .zasm source, not an image: assemble it first" run good.zasm
expect 1 "error: good.zor: no method 'Nowhere' to trace" run --trace=Nowhere good.zor
expect 1 "error: nope.zor: $enoent" locate nope.zor good.txt
expect 1 "error: good.zasm: a .zasm source, not an image: assemble it first" locate good.zasm good.txt
expect 1 "error: nope.txt: $enoent" locate good.zor nope.txt
expect 1 "error: nope.zor: $enoent" embed nope.zor out.exe --runtime good.zor
expect 1 "error: nope.zasm: $enoent" embed nope.zasm out.exe --runtime good.zor
expect 1 "error: good.txt: not a Zor image: no image text inflates from it" \
    embed good.txt out.exe --runtime good.zor
expect 1 "error: nope.exe: $enoent" embed good.zor out.exe --runtime nope.exe
expect 1 "error: out/good.zor: cannot write: No such file or directory" asm good.zasm out/good.zor
expect 1 "error: out/good.txt: cannot write: No such file or directory" unpack good.zor out/good.txt
[ ! -e out.zor ] && [ ! -e out.exe ] || fail "a failed command left its output"

# Bad command lines: exit 2, the command and the word named.
expect 2 "usage: zortool COMMAND ARGUMENTS [OPTIONS]"
expect 2 "error: unknown command 'frob' ('zortool --help' lists them)" frob
expect 2 "error: unknown command 'frob' ('zortool --help' lists them)" help frob
expect 2 "error: asm: unknown option '--bogus'" asm --bogus good.zasm out.zor
expect 2 "error: asm: option '--no-check' takes no value" asm good.zasm out.zor --no-check=yes
expect 2 "error: asm: missing arguments" asm good.zasm
expect 2 "error: asm: option '-I' needs a value" asm good.zasm out.zor -I
expect 2 "error: dump: option '--method' needs a value" dump good.zor --method
expect 2 "error: dump: --method and --class exclude each other" \
    dump good.zor --method WinMain --class object
expect 2 "error: pack: unknown option '-x'" pack -x good.txt out.zor
expect 2 "error: unpack: extra argument 'more'" unpack good.zor out.txt more
expect 2 "error: run: option '--strict' takes no value" run --strict=yes good.zor
expect 2 "error: run: option '--trace=' needs a value" run --trace= good.zor
expect 2 "error: embed: option '--runtime' needs a value" embed good.zor out.exe --runtime
expect 2 "error: locate: missing arguments" locate good.zor
expect 2 "error: locate: unknown option '--all'" locate --all good.zor good.txt
[ ! -e out.zor ] && [ ! -e out.txt ] || fail "a refused command line wrote a file"

# What a command takes at its edges: an empty source, an image the loader
# reports on (dump goes on, with the report as a warning).
: >empty.zasm
expect 0 "" asm empty.zasm empty.zor
program $'ldint 3\nreturn' $'class Orphan Nowhere 0 Demo\n' >orphan.zasm
expect 0 - asm --no-check orphan.zasm orphan.zor
expect 0 "warning: load report:" dump orphan.zor
grep -q 'Undefined base class <Nowhere> for <Orphan>' stderr.log || fail "dump: $(cat stderr.log)"

# Help, version, options before the arguments, "--" before a file named like one.
for command in asm dump embed locate pack run unpack; do
    expect 0 "" "$command" --help
    grep -q "^usage: zortool $command " stdout.log || fail "$command --help: $(head -n 1 stdout.log)"
done
expect 0 "" --help
grep -q "^  asm " stdout.log || fail "--help lists no commands: $(cat stdout.log)"
expect 0 "" help run
grep -q "^usage: zortool run " stdout.log || fail "help run: $(head -n 1 stdout.log)"
expect 0 "" --version
grep -qx 'zortool [0-9][0-9]*\.[0-9][0-9]*\.[0-9][0-9]*' stdout.log || fail "--version: $(cat stdout.log)"
expect 0 "" asm --no-check good.zasm first.zor
cp good.zor ./--odd.zor
expect 3 "" run -- --odd.zor
expect 3 "good.zasm:7: WinMain:1 ldint 3" run good.zor --trace=WinMain
expect 0 "" dump --method WinMain good.zor
grep -q 'ldint' stdout.log || fail "dump --method before the image: $(cat stdout.log)"

# The assembler's refusals: file:line:column, exit 1, no image.
refused() { # BODY MESSAGE [METADATA]
    program "$1" "${3:-}" >refused.zasm
    expect 1 "$2" asm refused.zasm refused.zor
    [ ! -e refused.zor ] || fail "refused.zasm left its image"
}
refused $'ldint  3\nreturn' "refused.zasm:7:7: error: empty operand (two separators in a row): \
'ldint' takes an integer (decimal, or hexadecimal after 0x)"
refused $'ldint 3 junk\nreturn' "refused.zasm:7:9: error: extra text 'junk': \
'ldint' takes an integer (decimal, or hexadecimal after 0x)"
refused $'method Odd.[f:1][p:4][r:i][v:pppi]\nldint 3\nreturn' "refused.zasm:7:21: error: \
malformed method header '[f:1][p:4][r:i][v:pppi]': expected two hexadecimal digits of the \
parameter count: a method header is method Name.[f:V][p:NN][r:R][v:LETTERS]"
refused $'ldint 3\nreturn' "refused.zasm:3:36: error: unknown calling convention 'stdcal': \
a proc line is proc NAME RESULT PARAMS LIBRARY stdcall|cdecl" \
    $'proc GetTickCount i n kernel32.dll stdcal\n'

# A comment after an instruction, a semicolon inside a string.
program $'ldstr "a;b" ; the string\ncallstd Length ; its length\nreturn' >comment.zasm
expect 0 "" asm comment.zasm comment.zor
expect 3 "" run comment.zor
# A virtual call of a name no class defines is a warning.
program $'ldvptr 0\ncallvirt Nowhere\nldint 0\nreturn' >virtual.zasm
expect 0 "virtual.zasm:8: warning: no class defines a method 'Nowhere'" asm virtual.zasm virtual.zor

# Includes: beside the including file, then the -I folders, then the SDK's.
mkdir -p src lib
program $'include "body.zasm"\nreturn' >src/main.zasm
printf 'ldint 5\n' >lib/body.zasm
expect 1 "src/main.zasm:7: error: cannot read the include file 'src/body.zasm' or \
'$sdk/body.zasm'" asm src/main.zasm main.zor
expect 0 "" asm src/main.zasm main.zor -I lib
expect 5 "" run main.zor
expect 0 "" asm -Ilib src/main.zasm main.zor

# asm --werror: a warning fails the command as an error would, and writes
# no image; without it the image is written.
program $'add\nldint 0\nreturn' >warned.zasm
expect 0 "warned.zasm:7: warning: add takes 2 values from a stack that holds 0" asm warned.zasm warned.zor
rm warned.zor
expect 1 "warned.zasm:7: warning: add takes 2 values from a stack that holds 0" \
    asm --werror warned.zasm warned.zor
[ ! -e warned.zor ] || fail "asm --werror wrote an image"

# run --strict: a run that made an error report ends with 70.
program $'ldint 0\nldpstr Exception.FMessage\nreturn' >unhandled.zasm
"$zortool" asm unhandled.zasm unhandled.zor 2>/dev/null
"$zortool" run unhandled.zor >/dev/null 2>&1 || fail "a run with a report failed without --strict"
expect 70 - run --strict unhandled.zor
tail -n 1 stderr.log | grep -qx "error: unhandled.zor: the run made 1 error report (exit code 0)" ||
    fail "--strict: $(tail -n 1 stderr.log)"
expect 3 "" run --strict good.zor

# A program that leaves its object unfreed ends with its own exit code.
program $'newobj Counter\nstvptr 0\nldint 4\nreturn' $'class Counter object 0 Demo\n' \
    $'method Counter::Counter.[f:1][p:00][r:n][v:]\ncreate object\nret\n' >leak.zasm
"$zortool" asm leak.zasm leak.zor
expect 4 "" run leak.zor
exit $((failures > 0))
