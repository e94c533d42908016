#!/bin/sh
# Starts (or stops) the display of the window tests: an Xvfb on a free display
# and a Wine prefix of their own whose desktop lives on it. The prefix is apart
# from the other Windows tests' because Wine's desktop process keeps the
# display driver of whichever program started it first.
# State (display number, Xvfb's pid) is kept in $GUI_BED_STATE.
set -eu
: "${WINEPREFIX:?}" "${GUI_BED_STATE:?}"
case "${1:-}" in
start)
    mkdir -p "$GUI_BED_STATE" "$WINEPREFIX"
    rm -f "$GUI_BED_STATE/display"
    # -displayfd picks a free display and writes its number once it serves.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
        3>"$GUI_BED_STATE/display" </dev/null >"$GUI_BED_STATE/xvfb.log" 2>&1 &
    echo $! >"$GUI_BED_STATE/xvfb.pid"
    tries=0
    while [ ! -s "$GUI_BED_STATE/display" ]; do
        tries=$((tries + 1))
        [ $tries -le 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
        sleep 0.1
    done
    DISPLAY=":$(head -n1 "$GUI_BED_STATE/display")"
    export DISPLAY
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot --init </dev/null >/dev/null 2>&1 || true
        wineserver -w
    fi
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # Without a window manager Wine draws the title bars itself, so the
    # screenshots show them.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f \
        </dev/null >/dev/null 2>&1
    ;;
stop)
    wineserver -k 2>/dev/null || true
    if [ -f "$GUI_BED_STATE/xvfb.pid" ]; then
        kill "$(cat "$GUI_BED_STATE/xvfb.pid")" 2>/dev/null || true
        rm -f "$GUI_BED_STATE/xvfb.pid" "$GUI_BED_STATE/display"
    fi
    ;;
*)
    echo "usage: gui_bed.sh start|stop" >&2
    exit 2
    ;;
esac
