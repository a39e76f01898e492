#!/usr/bin/env bash
# Runs a command on a display of its own (xvfb-run) in a Wine prefix of its
# own, whose wineserver starts on that display and ends with the command: a
# wineserver that started without a display leaves later processes without
# a window driver. The prefix is prepared on its first use.
#
# usage: on_display.sh PREFIX_DIR COMMAND...
set -euo pipefail
if [ -z "${ZOR_ON_DISPLAY:-}" ]; then
    # A display number of its own to start from, so that tests started at
    # the same moment do not race for the same free number.
    ZOR_ON_DISPLAY=1 exec xvfb-run -a -n $((100 + $$ % 800)) -s "-screen 0 320x240x24" \
        bash "$0" "$@"
fi
wine_run=$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run
export ZOR_WINEPREFIX=$1 WINEPREFIX=$1
shift
mkdir -p "$WINEPREFIX"
wineserver -k 2>/dev/null || true
[ -f "$WINEPREFIX/system.reg" ] || "$wine_run" wineboot -i </dev/null >/dev/null 2>&1 || true
set +e
"$@"
code=$?
wineserver -k 2>/dev/null
exit $code
