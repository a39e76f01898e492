#!/usr/bin/env bash
# zortool asm and dump as a user meets them: a load error fails asm with
# file:line: message at the line of the file written (here an included one)
# and leaves no image; --no-check writes the image all the same; a warning
# does not fail it. dump --method shows jump targets as labels, dump --class
# the fields with their offsets.
# usage: asm.sh ZORTOOL
set -euo pipefail
zortool=$1
sdk=$(cd "$(dirname "$0")/../../sdk" && pwd)
source "$(dirname "$0")/scratch.sh"

program() { # the body of WinMain
    printf '[METADATA]\ninclude "%s/system.zasm"\n[/METADATA]\n[SOURCE]\n' "$sdk"
    printf 'include "%s/system_methods.zasm"\nmethod WinMain.[f:1][p:04][r:i][v:pppi]\n' "$sdk"
    printf '%s\nldint 0\nreturn\n[/SOURCE]\n' "$1"
}
mkdir lib
printf '; the body\nldint 1\naddd\n' >lib/body.zasm
program 'include "lib/body.zasm"' >broken.zasm
program 'callstd NoSuchFunction' >suspicious.zasm

if "$zortool" asm broken.zasm broken.zor 2>error.txt; then fail "a load error passed"; fi
[ "$(cat error.txt)" = "lib/body.zasm:3: error: Unknown instruction 'addd'" ] || fail "error: $(cat error.txt)"
[ ! -e broken.zor ] || fail "a failed check left its image"
"$zortool" asm broken.zasm broken.zor --no-check 2>error.txt || fail "--no-check failed"
[ -s broken.zor ] && [ ! -s error.txt ] || fail "--no-check: $(cat error.txt)"
"$zortool" asm suspicious.zasm suspicious.zor 2>error.txt || fail "a warning failed the command"
[ "$(cat error.txt)" = "suspicious.zasm:7: warning: unknown standard function 'NoSuchFunction'" ] ||
    fail "warning: $(cat error.txt)"

program $'jmp @skip\nldint 5\nempty\n@skip:' >jumps.zasm
"$zortool" asm jumps.zasm jumps.zor
method=$("$zortool" dump jumps.zor --method WinMain)
grep -qx '  @4:' <<<"$method" && grep -q '^       1  jmp       @4 ' <<<"$method" ||
    fail "dump --method: $method"
class=$("$zortool" dump jumps.zor --class Exception)
grep -q '^    field    @4    s string       FMessage$' <<<"$class" || fail "dump --class: $class"
if "$zortool" dump jumps.zor --class Nowhere 2>/dev/null; then fail "dump of a missing class"; fi
exit $((failures > 0))
