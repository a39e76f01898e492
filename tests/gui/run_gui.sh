#!/usr/bin/env bash
# Runs one GUI test: makes the image of a .zasm source with the build's
# zortool and runs zor.exe on it under Wine on a display and in a Wine prefix
# of its own (on_display.sh). The source's header gives the steps, done in
# order:
#
#   ; image: none              no image file: zor.exe runs its embedded one
#   ; wait-pixel: X Y RRGGBB   until the screen pixel (X,Y) has that colour
#   ; click: X Y               a left click at (X,Y)
#   ; clicks: N X Y            N left clicks at (X,Y), as fast as they go
#   ; key: NAME                a key (an X key name) pressed and released
#   ; expect-exit: N           required: the exit code, once the steps are done
#   ; expect-no-report         zor.exe writes no error report
#
# Nothing waits a fixed time: each step polls the screen until it holds, and
# fails after a generous limit (slow machines).
#
# usage: run_gui.sh PROGRAM.zasm WINE_RUN ZORTOOL_EXE ZOR_EXE PREFIX_DIR
set -euo pipefail
export LC_ALL=C

program=$1 wine_run=$2 zortool=$3 zor_exe=$4 prefix_root=$5
name=$(basename "$program" .zasm)
limit=${ZOR_GUI_LIMIT:-90}

dir=''
# Fails the test, showing the text of every error report of the run.
die() {
    echo "$name: $*" >&2
    local report
    if [ -n "$dir" ]; then
        for report in "$dir"/*_error_*.txt; do
            [ -e "$report" ] && printf '%s:\n%s\n' "${report##*/}" "$(tail -c +4 "$report" | tr -d '\r')" >&2
        done
    fi
    exit 1
}

if [ -z "${ZOR_ON_DISPLAY:-}" ]; then
    exec bash "$(dirname "$0")/on_display.sh" "$prefix_root/$name" bash "$0" "$@"
fi

steps=() expect_exit='' expect_no_report=false image=packed
while IFS= read -r line; do
    line=${line%$'\r'}
    [[ $line == \;* ]] || break
    if [[ $line =~ ^\;[[:blank:]]*expect-no-report[[:blank:]]*$ ]]; then
        expect_no_report=true
        continue
    fi
    [[ $line =~ ^\;[[:blank:]]*([a-z-]+):[[:blank:]]*(.*[^[:blank:]])[[:blank:]]*$ ]] || continue
    case ${BASH_REMATCH[1]} in
    wait-pixel | click | clicks | key) steps+=("${BASH_REMATCH[1]} ${BASH_REMATCH[2]}") ;;
    expect-exit) expect_exit=${BASH_REMATCH[2]} ;;
    image)
        [ "${BASH_REMATCH[2]}" = none ] || die "image is none or not given: '${BASH_REMATCH[2]}'"
        image=none ;;
    *) die "unknown header key '${BASH_REMATCH[1]}'" ;;
    esac
done <"$program"
[ -n "$expect_exit" ] || die "the header needs expect-exit"

dir=$(mktemp -d "${TMPDIR:-/tmp}/zor-gui-$name.XXXXXX")
pid=''
cleanup() {
    [ -z "$pid" ] || kill "$pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT

args=()
if [ "$image" = packed ]; then
    "$wine_run" "$zortool" asm "$program" "$dir/$name.zor" >&2 || die "zortool asm failed"
    args=("$name.zor")
fi
cp "$zor_exe" "$dir/"
# The whole exit code, which Wine's own exit status cuts to its low byte.
wine_run_code=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run-code
(cd "$dir" && exec bash "$wine_run_code" "${zor_exe##*/}" "${args[@]}" >"$dir/exit.txt") &
pid=$!

# The colour of screen pixel (X,Y) as RRGGBB.
pixel() {
    import -window root "$dir/screen.png" 2>/dev/null || return 0
    convert "$dir/screen.png" -crop "1x1+$1+$2" +repage txt:- 2>/dev/null |
        sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr a-f A-F
}

wait_pixel() {
    local x=$1 y=$2 want=$3 seen='' start=$SECONDS
    while [ $((SECONDS - start)) -lt "$limit" ]; do
        seen=$(pixel "$x" "$y")
        [ "$seen" = "$want" ] && return 0
        kill -0 "$pid" 2>/dev/null || die "zor.exe ended while waiting for ($x,$y) = $want"
        sleep 0.2
    done
    die "pixel ($x,$y) is ${seen:-unreadable}, expected $want"
}

for step in "${steps[@]}"; do
    read -r kind a b c <<<"$step"
    case $kind in
    wait-pixel) wait_pixel "$a" "$b" "$c" ;;
    click) xdotool mousemove "$a" "$b" click 1 ;;
    clicks) xdotool mousemove "$b" "$c" $(for _ in $(seq "$a"); do echo mousedown 1 mouseup 1; done) ;;
    key) xdotool key "$a" ;;
    esac
done

start=$SECONDS
while kill -0 "$pid" 2>/dev/null; do
    [ $((SECONDS - start)) -lt "$limit" ] || die "zor.exe did not end after the steps"
    sleep 0.2
done
pid=''
code=$(tail -n 1 "$dir/exit.txt")
[ "$code" = "$expect_exit" ] || die "exit code ${code:-unknown}, expected $expect_exit"
if $expect_no_report && compgen -G "$dir/*_error_*.txt" >/dev/null; then
    die "zor.exe wrote an error report"
fi
