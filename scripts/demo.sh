#!/bin/sh
# Builds the macOS launcher (Linux build) and the demo application, lays out
# a self-contained MavroTest.app (the jar in Contents/app, nothing beside it)
# in build/demo-app, and starts it with the machine's Java. Its own folders
# (~/Library/Application Support/MavroTest, ~/Library/Logs/MavroTest) go
# under build/demo-home, which stands in for the home folder. Extra arguments
# go to the application.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)" --target mac_launcher demo_jar

app=build/demo-app
rm -rf "$app"
contents=$app/MavroTest.app/Contents
mkdir -p "$contents/MacOS" "$contents/app"
cp build/host/mac/mac_launcher "$contents/MacOS/MavroTest"
cp build/host/demo/MavroTest.jar "$contents/app/MavroTest.jar"
HOME=$(pwd)/build/demo-home
export HOME
mkdir -p "$HOME"

# The newest Java under /usr/lib/jvm by its release file. The launcher needs
# 21 or later; an older JDK is offered as a home of links without its
# release file, whose version the launcher then does not know.
best="" best_feature=0
for home in /usr/lib/jvm/*/; do
    home=${home%/}
    [ -L "$home" ] && continue
    [ -f "$home/lib/libjli.so" ] || continue
    feature=$(sed -n 's/^JAVA_VERSION="\{0,1\}\(1\.\)\{0,1\}\([0-9]*\).*/\2/p' "$home/release" 2>/dev/null | head -n 1)
    [ -n "$feature" ] || feature=0
    if [ "$feature" -gt "$best_feature" ]; then best=$home best_feature=$feature; fi
done
if [ -z "$best" ]; then
    echo "demo: no Java with lib/libjli.so under /usr/lib/jvm" >&2
    exit 1
fi
if [ "$best_feature" -ge 21 ]; then
    echo "demo: starting $app/MavroTest.app with Java $best_feature ($best)"
    JAVA_HOME=$best
    export JAVA_HOME
else
    # A self-contained app reads no Java beside it; the one a maker bundles
    # lies in Contents/Resources/Java.
    mkdir -p "$contents/Resources/Java"
    for entry in "$best"/*; do
        [ "$(basename "$entry")" = release ] || ln -s "$entry" "$contents/Resources/Java/"
    done
    echo "demo: starting $app/MavroTest.app with Java $best_feature ($best, linked as $contents/Resources/Java)"
    unset JAVA_HOME
fi
echo "demo: its log is $HOME/Library/Logs/MavroTest/mavrotest_launcher.log"
# No AppleScript on Linux: fatal reports go to standard error only.
MAVROTEST_LAUNCHER_QUIET=1 "$contents/MacOS/MavroTest" "$@"
