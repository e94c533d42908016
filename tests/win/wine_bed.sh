#!/bin/sh
# Starts (or stops) the Wine of one test run: a prefix initialised once and one
# persistent wineserver, so that each wine process starts in a fraction of a second.
set -eu
: "${WINEPREFIX:?}"
case "${1:-}" in
start)
    mkdir -p "$WINEPREFIX"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init </dev/null >/dev/null 2>&1 || true
        wineserver -w
    fi
    # The server outlives this script: it must not hold the test runner's
    # output open, or the runner waits for it. One may already be running.
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # Wait until the server answers, so the first test does not race it.
    wine cmd /c exit 0 </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k 2>/dev/null || true
    ;;
*)
    echo "usage: wine_bed.sh start|stop" >&2
    exit 2
    ;;
esac
