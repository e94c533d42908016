#!/bin/sh
# Shows the Windows launchers of dist/ at work under Wine, with the tests'
# stand-in for Java (tests/win/tools/java_double.cpp) in place of a real one:
# the service under Wine's service manager, a console run with its log, and
# the double-click start of gui_launcher on an Xvfb display, whose progress
# window and message box are saved as screenshots. Everything lives in
# build/demo-windows; its wineserver and Xvfb are stopped at the end.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target dist java_double window_reader >/dev/null

demo=$(pwd)/build/demo-windows
tools=$(pwd)/build/windows/tools
shots=$demo/screenshots
WINEPREFIX=$demo/wineprefix
GUI_BED_STATE=$demo/display
WINEDEBUG=-all
WINEDLLOVERRIDES=mscoree,mshtml=
export WINEPREFIX GUI_BED_STATE WINEDEBUG WINEDLLOVERRIDES
unset JAVA_HOME JAVA_PATH
rm -rf "$demo/server" "$demo/app" "$shots"
mkdir -p "$demo/server/jdk/bin" "$demo/app/backup/updates" "$shots"

double_pid="" gui_pid=""
cleanup() {
    [ -z "$gui_pid" ] || kill "$gui_pid" 2>/dev/null || true
    [ -z "$double_pid" ] || kill "$double_pid" 2>/dev/null || true
    sh tests/win/gui_bed.sh stop
}
trap cleanup EXIT
trap 'exit 1' INT TERM

say() { printf '\n== %s\n' "$*"; }
# Runs a command in the folder given first and shows it with its exit code.
show() {
    folder=$1
    shift
    printf '%s> %s\n' "$(basename "$folder")" "$*"
    code=0
    (cd "$folder" && wine "$@") || code=$?
    echo "(exit code $code)"
}

say "Wine prefix $WINEPREFIX and an Xvfb display (the first start makes the prefix)"
sh tests/win/gui_bed.sh start
DISPLAY=:$(head -n 1 "$GUI_BED_STATE/display")
export DISPLAY
echo "display $DISPLAY"

say "The service: service_launcher.exe with the Java stand-in as jdk\\bin\\java.exe"
server=$demo/server
cp dist/service_launcher.exe "$server/"
# The stand-in does not read the jar; the launcher only needs it to be there.
echo "a stand-in for MavroMFT's jar" >"$server/MavroLauncher.jar"
cp "$tools/java_double.exe" "$server/jdk/bin/java.exe"
# The stand-in prints a line, runs until the launcher closes its input (its
# way of asking Java to stop), then says goodbye.
printf 'out MavroMFT stand-in: up\nwait_stdin\nout MavroMFT stand-in: stopping\n' \
    >"$server/jdk/bin/java_double.txt"
cat >"$server/service_launcher.conf" <<EOF
service_name=MavroDemo
display_name=MavroMFT demo (Java stand-in)
java=jdk\\bin\\java.exe
jar=MavroLauncher.jar
stop_timeout_secs=20
EOF
echo "service_launcher.conf:"
sed 's/^/    /' "$server/service_launcher.conf"
(cd "$server" && wine service_launcher.exe uninstall >/dev/null 2>&1) || true
show "$server" service_launcher.exe install
show "$server" service_launcher.exe start
sleep 2
show "$server" service_launcher.exe status
show "$server" service_launcher.exe stop
show "$server" service_launcher.exe status
show "$server" service_launcher.exe uninstall
show "$server" service_launcher.exe status
echo "The launcher log, $server/wrapper.log:"
sed 's/^/    /' "$server/wrapper.log"

say "A console run: Java in this window and in the log"
rm -f "$server/wrapper.log"
printf 'out Hello from the Java stand-in\nerr a line on its standard error\nexit 0\n' \
    >"$server/jdk/bin/java_double.txt"
show "$server" service_launcher.exe console
echo "The launcher log, $server/wrapper.log:"
sed 's/^/    /' "$server/wrapper.log"
echo "The command line the stand-in was given (java_double.args):"
tail -n 1 "$server/jdk/bin/java_double.args" | sed 's/^/    /'

say "The double-click start of gui_launcher.exe on a computer without Java"
app=$demo/app
cp dist/gui_launcher.exe "$app/"
echo "a stand-in for MavroTest's jar" >"$app/MavroLauncher.jar"
echo "jar=MavroLauncher.jar" >"$app/gui_launcher.conf"
# A stand-in for Adoptium on the loopback host: it answers slowly, so that
# each stage stays on the screen, and serves an archive whose signature is
# not by Adoptium's key, which the launcher refuses.
head -c 3145728 /dev/urandom >"$demo/OpenJDK25U-jre_x64_windows_hotspot_25.0.1_8.zip"
head -c 566 /dev/urandom >"$demo/OpenJDK25U-jre_x64_windows_hotspot_25.0.1_8.zip.sig"
rm -f "$demo/adoptium.out"
python3 tests/win/adoptium_double.py \
    --archive "$demo/OpenJDK25U-jre_x64_windows_hotspot_25.0.1_8.zip" \
    --signature "$demo/OpenJDK25U-jre_x64_windows_hotspot_25.0.1_8.zip.sig" \
    >"$demo/adoptium.out" &
double_pid=$!
while [ ! -s "$demo/adoptium.out" ]; do sleep 0.1; done
api=$(head -n 1 "$demo/adoptium.out")
control=${api%/v3/}/_control/fail
curl -fsS "$control?path=/v3/info/available_releases&mode=slow&bytes_per_second=100" >/dev/null
curl -fsS "$control?path=/files/OpenJDK25U-jre_x64_windows_hotspot_25.0.1_8.zip&mode=slow&bytes_per_second=1048576" >/dev/null
echo "api=$api" >"$app/backup/updates/java_policy"
echo "Adoptium stand-in at $api (backup\\updates\\java_policy)"

echo "app> gui_launcher.exe (started without arguments, as a double-click does)"
(cd "$app" && exec wine gui_launcher.exe) &
gui_pid=$!
first='MavroTest needs Java 21 or later, and this computer has none.\n\n'
stage() {
    wine "$tools/window_reader.exe" progress 40000 "$first$1" >/dev/null
    import -window root "$shots/$2.png"
    echo "progress window: $1 -> $shots/$2.png"
}
stage "Asking adoptium.net for Eclipse Temurin's newest Java..." progress_asking
stage "Downloading Eclipse Temurin's Java from adoptium.net: 1 of 3 MB" progress_downloading
wine "$tools/window_reader.exe" box 60000 MavroTest | tr -d '\r' | sed -n 's/^text /message box: /p' \
    | sed -e 's/\\\\/\x01/g' -e 's/\\n/\n    /g' -e 's/\x01/\\/g'
import -window root "$shots/box_signature_refused.png"
echo "-> $shots/box_signature_refused.png; pressing OK"
wine "$tools/window_reader.exe" press MavroTest >/dev/null
code=0
wait "$gui_pid" || code=$?
gui_pid=""
echo "(exit code $code)"
echo "Its log, $app/logs/mavrotest_launcher.log:"
sed 's/^/    /' "$app/logs/mavrotest_launcher.log"

say "Screenshots in $shots:"
ls "$shots"
echo
echo "This was a demonstration under Wine with a stand-in for Java; no Windows"
echo "Java can be fetched here."
