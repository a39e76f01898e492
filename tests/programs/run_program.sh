#!/usr/bin/env bash
# Runs one program test: makes the image of a .zasm source with the build's
# zortool, runs zor.exe on it under Wine in a fresh directory and checks the
# expectations of the source's header comments (see README.md). In the linux
# build `zortool run` takes zor.exe's place, for the programs that need
# neither Windows nor more of zor.exe than its run of a whole image file.
#
# usage: run_program.sh PROGRAM.zasm EMULATOR ZORTOOL_EXE ZOR_EXE ZOR_NOBIN_EXE
#        run_program.sh PROGRAM.zasm "" ZORTOOL --zortool-run
set -euo pipefail
shopt -s nullglob
export LC_ALL=C
# Without a display MessageBoxW returns at once, so a report never blocks.
unset DISPLAY

program=$1 emulator=$2 zortool=$3 zor_exe=$4 zor_nobin_exe=${5:-}
emulator_cmd=()
[ -z "$emulator" ] || emulator_cmd=("$emulator")
name=$(basename "$program" .zasm)

die() {
    echo "$name: $*" >&2
    exit 1
}

# The header: the comment lines before the first image line.
expect_exit='' expect_no_report=false run_with=zor image=packed asm_check=() needs_windows=false
command_line='' has_command_line=false image_file=''
expect_reports=() expect_files=()

read_header() {
    local line body key value
    while IFS= read -r line || [ -n "$line" ]; do
        line=${line%$'\r'}
        body=${line#"${line%%[![:blank:]]*}"}
        [ -z "$body" ] && continue
        [[ $body == \;* ]] || break
        body=${body#;}
        body=${body#"${body%%[![:blank:]]*}"}
        body=${body%"${body##*[![:blank:]]}"}
        [ "$body" = expect-no-report ] && body=$body:
        [ "$body" = needs-windows ] && body=$body:
        [[ $body =~ ^([a-z][a-z-]*):[[:blank:]]*(.*)$ ]] || continue
        key=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
        case $key in
        expect-no-report)
            [ -z "$value" ] || die "expect-no-report takes no value"
            expect_no_report=true ;;
        expect-exit)
            [[ $value =~ ^[0-9]+$ ]] || die "expect-exit needs a number: '$value'"
            expect_exit=$value ;;
        expect-report) expect_reports+=("$value") ;;
        expect-file)
            [[ $value =~ ^[^:]+: ]] || die "expect-file needs NAME: content: '$value'"
            expect_files+=("$value") ;;
        run-with)
            case $value in
            zor | zor_nobin) run_with=$value ;;
            *) die "run-with is zor or zor_nobin: '$value'" ;;
            esac ;;
        image)
            case $value in
            packed | raw | truncated | wrong-checksum | magic-only | empty | no-final-line-end | none)
                image=$value ;;
            *) die "unknown image variant '$value'" ;;
            esac ;;
        command-line) command_line=$value has_command_line=true ;;
        image-file)
            [[ -n $value && $value != /* && $value != *..* ]] ||
                die "image-file is a path inside the run directory: '$value'"
            image_file=$value ;;
        needs-windows)
            [ -z "$value" ] || die "needs-windows takes no value"
            needs_windows=true ;;
        asm-check)
            [ "$value" = off ] || die "asm-check takes only off: '$value'"
            asm_check=(--no-check) ;;
        *) die "unknown header key '$key'" ;;
        esac
    done <"$program"
    [ -n "$expect_exit" ] || die "the header needs expect-exit"
    if $expect_no_report && [ ${#expect_reports[@]} -gt 0 ]; then
        die "expect-no-report and expect-report contradict each other"
    fi
}

# A header text with its backslash escapes (\r, \n, \t, \\) expanded.
expand() {
    local text
    text=$(printf '%b' "$1"; printf x)
    printf '%s' "${text%x}"
}

run_zortool() {
    "${emulator_cmd[@]}" "$zortool" "$@" >&2 || die "zortool $1 failed"
}

# Writes the image file in the variant that the header asks for.
make_image() {
    local file=$1 text=$1.txt size last
    case $image in
    none) return ;;
    empty) : >"$file"; return ;;
    magic-only) printf zo >"$file"; return ;;
    esac
    run_zortool asm "$program" "$file" "${asm_check[@]}"
    case $image in
    raw)
        run_zortool unpack "$file" "$text"
        mv "$text" "$file" ;;
    truncated)
        truncate -s $(($(stat -c %s "$file") / 2)) "$file" ;;
    wrong-checksum)
        size=$(stat -c %s "$file")
        last=$(tail -c 1 "$file" | od -An -tu1 | tr -d ' ')
        # shellcheck disable=SC2059 # the format is the one byte
        printf "\\$(printf %03o $((last ^ 0x40)))" |
            dd of="$file" bs=1 seek=$((size - 1)) conv=notrunc status=none ;;
    no-final-line-end)
        run_zortool unpack "$file" "$text"
        [ "$(tail -c 3 "$text" | od -An -tx1 | tr -d ' ')" = 0d0a00 ] ||
            die "the image text does not end with CR LF NUL"
        head -c -3 "$text" >"$text.cut"
        run_zortool pack "$text.cut" "$file"
        rm "$text" "$text.cut" ;;
    esac
}

# The text of a report file without its byte order mark.
report_text() {
    local text
    text=$(cat "$1"; printf x)
    text=${text%x}
    printf '%s' "${text#$'\xEF\xBB\xBF'}"
}

# The report written last: the newest file, and among reports of one clock
# tick the highest copy number (a later report of the same second takes the
# name with "_2", "_3", ... before ".txt").
last_report() {
    local report copy
    for report in "$@"; do
        copy=${report%.txt}
        copy=${copy##*_error_}
        if [[ $copy == *_* ]]; then copy=${copy##*_}; else copy=1; fi
        printf '%s %s %s\n' "$(stat -c %.9Y "$report")" "$copy" "$report"
    done | sort -k1,1n -k2,2n | tail -n 1 | cut -d' ' -f3-
}

# Prints one line per expectation that the run in directory $1 did not meet.
check_run() {
    local dir=$1 code=$2 reports newest text want entry file
    [ "$code" = "$expect_exit" ] || echo "exit code $code, expected $expect_exit"
    reports=("$dir"/*_error_*.txt)
    if $expect_no_report && [ ${#reports[@]} -gt 0 ]; then
        echo "unexpected error report ${reports[*]##*/}:"
        cat "${reports[@]}"
    fi
    if [ ${#expect_reports[@]} -gt 0 ]; then
        if [ ${#reports[@]} -eq 0 ]; then
            echo "no error report"
        else
            newest=$(last_report "${reports[@]}")
            if ! iconv -f UTF-8 -t UTF-8 "$newest" >/dev/null 2>&1; then
                echo "the report ${newest##*/} is not UTF-8"
            else
                text=$(report_text "$newest"; printf x)
                text=${text%x}
                for want in "${expect_reports[@]}"; do
                    [[ $text == *"$(expand "$want")"* ]] || echo "the report lacks: $want"
                done
                printf 'the report:\n%s\n' "$text" >&2
            fi
        fi
    fi
    for entry in "${expect_files[@]}"; do
        file=${entry%%:*}
        want=${entry#*:}
        want=${want#"${want%%[![:blank:]]*}"}
        if [ ! -f "$dir/$file" ]; then
            echo "no file $file"
        elif ! cmp -s "$dir/$file" <(expand "$want"); then
            echo "file $file differs from: $want"
        fi
    done
}

read_header
dir=$(mktemp -d "${TMPDIR:-/tmp}/zor-program-$name.XXXXXX")
trap 'rm -rf "$dir"' EXIT

[ -n "$image_file" ] || image_file=$name.zor
mkdir -p "$(dirname "$dir/$image_file")"
make_image "$dir/$image_file"

if [ "$zor_exe" = --zortool-run ]; then
    if $needs_windows || [ "$run_with" = zor_nobin ] || $has_command_line || [ "$image" = none ]; then
        echo "$name: needs zor.exe under Wine"
        exit 77
    fi
    # zortool run refuses a file without whole image text; what zor.exe
    # makes of one is the windows build's test.
    case $image in
    raw | truncated | magic-only | empty | no-final-line-end)
        echo "$name: an image that zortool run refuses; zor.exe's test"
        exit 77 ;;
    esac
    set +e
    # A program's own blocks are the program's to free.
    (cd "$dir" && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "$zortool" run "$image_file")
    code=$?
    set -e
else
    exe=$zor_exe
    [ "$run_with" = zor_nobin ] && exe=$zor_nobin_exe
    cp "$exe" "$dir/"
    args=()
    if $has_command_line; then
        [ -z "$command_line" ] || args=("$command_line")
    elif [ "$image" != none ]; then
        args=("$image_file")
    fi
    set +e
    (cd "$dir" && "${emulator_cmd[@]}" "${exe##*/}" "${args[@]}")
    code=$?
    set -e
fi

problems=$(check_run "$dir" "$code")
if [ -n "$problems" ]; then
    printf '%s: %s\n' "$name" "$problems" >&2
    exit 1
fi
