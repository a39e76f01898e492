#!/usr/bin/env bash
# scripts/run without a display, as the README's first command meets it:
# the run goes to a virtual screen, which it says; an error report's box is
# saved and closed, so the run goes on to its exit code, and the report is
# printed with the source line it points at (here in an included file); a
# window program is saved once its window is up and then ended, with no
# exit code.
# usage: run_headless.sh WINE_RUN ZORTOOL_EXE ZOR_EXE PREFIX_DIR
set -euo pipefail
wine_run=$1 zortool=$2 zor_exe=$3 prefix=$4
run_image=$(cd "$(dirname "$0")/../../scripts" && pwd)/run-image
docs=$(cd "$(dirname "$0")/../../docs" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/scratch.sh"
unset DISPLAY
cp "$zor_exe" .
# A program whose division by zero lies in an included file.
cp -r "$here/ratio/." .
"$wine_run" "$zortool" asm main.zasm main.zor
"$wine_run" "$zortool" asm "$docs/hello_window.zasm" hello.zor

# expect_lines OUTPUT LINE...: each LINE is a whole line of OUTPUT.
expect_lines() {
    local output=$1 line
    shift
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$output" || fail "no line '$line' in: $output"
    done
}
# A PNG of the whole virtual screen.
expect_screen() {
    [ "$(identify -format '%m %wx%h' "$1" 2>/dev/null)" = "PNG 1024x768" ] ||
        fail "$1 is not a picture of the screen"
}

code=0
output=$(bash "$run_image" --screen-prefix "$prefix" zor.exe "$zortool" main.zor) || code=$?
[ "$code" = 3 ] || fail "the report's run: exit $code: $output"
expect_lines "$output" "run: no display (DISPLAY is not set): running on a virtual screen instead" \
    "run: an error report's box is up: closing it with its OK button" \
    "screenshot: $PWD/zor.exe_screen.png" "Line Number       (189)" "Division by zero." \
    "lib/ratio.zasm:6: error: Division by zero." "exit code: 3"
grep -q "^error report: $PWD/zor.exe_error_[0-9]*\.txt$" <<<"$output" || fail "no report: $output"
expect_screen zor.exe_screen.png

code=0
output=$(bash "$run_image" --screen-prefix "$prefix" --screenshot hello.png zor.exe "$zortool" \
    hello.zor) || code=$?
[ "$code" = 0 ] || fail "the window's run: exit $code: $output"
expect_lines "$output" "run: a window of the program is up and waits for a user: ending the program" \
    "screenshot: $PWD/hello.png" "exit code: none (the program was ended)"
expect_screen hello.png
# The window (button face under Wine) was painted before it was saved.
pixel=$(convert hello.png -crop 1x1+200+150 +repage txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p')
[ "$pixel" = F5F5F5 ] || fail "hello.png: the window's pixel is ${pixel:-unreadable}"
exit $((failures > 0))
