#!/bin/sh
# The macOS launcher's own cost (Linux build): a jar whose main returns at
# once, started through MavroTest.app and with java -jar directly, on the
# same Java. Prints the medians and their ratios.
# Usage: sh scripts/bench_mac_launcher.sh [java home] [runs]
set -eu
cd "$(dirname "$0")/.."
home=${1:-/usr/lib/jvm/temurin-25-jdk-amd64}
runs=${2:-40}
[ -f "$home/lib/libjli.so" ] || home=/usr/lib/jvm/java-17-openjdk-amd64
cmake --preset host >/dev/null
cmake --build --preset host -j "$(nproc)" --target mac_launcher fake_jli >/dev/null

work=build/bench-mac
rm -rf "$work"
mkdir -p "$work/app/MavroTest.app/Contents/MacOS" "$work/src"
cp build/host/mac/mac_launcher "$work/app/MavroTest.app/Contents/MacOS/MavroTest"
cat > "$work/src/Quick.java" <<'JAVA'
public class Quick { public static void main(String[] args) {} }
JAVA
"$home/bin/javac" -d "$work/src" "$work/src/Quick.java"
"$home/bin/jar" cfe "$work/app/MavroTest.jar" Quick -C "$work/src" Quick.class
# A Java folder of links without a release file: the launcher takes it
# without asking any tool, as it would a configured Java.
mkdir "$work/app/Java"
for entry in "$home"/*; do
    [ "$(basename "$entry")" = release ] || ln -s "$entry" "$work/app/Java/"
done

# The same app with a launcher library that starts no JVM: what the launcher
# does before the JVM, with the process start.
cp -R "$work/app" "$work/nojvm"
rm -rf "$work/nojvm/Java"
mkdir -p "$work/nojvm/Java/lib"
cp build/host/tests/mac/libfake_jli.so "$work/nojvm/Java/lib/libjli.so"

echo "Java: $home, $runs rounds"
# The commands take turns within each round, so that a change in the
# machine's load touches all of them alike.
env -u JAVA_HOME MAVROTEST_LAUNCHER_QUIET=1 python3 - "$PWD/$work" "$home" "$runs" <<'PY'
import os, statistics, subprocess, sys, time
work, home, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
launcher = f"{work}/app/MavroTest.app/Contents/MacOS/MavroTest"
jar = f"{work}/app/MavroTest.jar"
options = [f"-Dmavrotest.mac_app={launcher}", "--enable-native-access=ALL-UNNAMED",
           "--add-opens=jdk.management/com.sun.management.internal=ALL-UNNAMED",
           "-XX:-UseBASE64Intrinsics"]
commands = {
    "java -jar": [f"{home}/bin/java", "-jar", jar],
    "java, the launcher's options, -jar": [f"{home}/bin/java", *options, "-jar", jar],
    "mac_launcher": [launcher],
    "mac_launcher, no JVM": [f"{work}/nojvm/MavroTest.app/Contents/MacOS/MavroTest"],
}

def run(command):
    """Wall time and CPU time (user + system) of one run, in seconds."""
    start = time.perf_counter()
    child = subprocess.Popen(command)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{command[0]} failed")
    return wall, usage.ru_utime + usage.ru_stime

wall = {name: [] for name in commands}
cpu = {name: [] for name in commands}
for _ in range(3):
    for command in commands.values():
        run(command)
for _ in range(runs):
    for name, command in commands.items():
        w, c = run(command)
        wall[name].append(w)
        cpu[name].append(c)
for label, table in (("wall", wall), ("cpu", cpu)):
    median = {name: statistics.median(t) * 1000 for name, t in table.items()}
    for name, ms in median.items():
        print(f"{label} median {name + ':':38} {ms:7.1f} ms")
    ours = median["mac_launcher"]
    for name in ("java -jar", "java, the launcher's options, -jar"):
        print(f"{label} mac_launcher / {name + ':':34} {ours / median[name]:.3f} "
              f"({(ours / median[name] - 1) * 100:+.1f} %)")
PY
