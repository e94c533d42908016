#!/bin/sh
# Every figure in one run, each beside its reference: inflate against zlib and
# libdeflate, the unpack against `unzip -q` with its peak memory, the output
# pump against a bare pipe and a file, the download against curl from the same
# loopback server, mac_launcher against `java -jar` with the same options, and
# the sizes of the programs in dist/. Installs and builds what it needs.
# A figure that cannot be taken is reported as such; it never fails the run.
# Usage: sh scripts/bench.sh
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
jobs=$(nproc)
cmake --preset host >/dev/null
cmake --build --preset host -j "$jobs" --target mac_launcher fake_jli >/dev/null
# Left out by CMake when a library is missing; its figures are then missing too.
cmake --build --preset host -j "$jobs" --target bench_inflate >/dev/null 2>&1 ||
    echo "bench_inflate could not be built"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" >/dev/null
cmake --build --preset windows -j "$jobs" --target dist >/dev/null
cmake --preset macos >/dev/null
cmake --build --preset macos -j "$jobs" --target dist >/dev/null

# The Windows figures run in the test prefix of the build tree, with a
# wineserver of their own for the run.
export WINEPREFIX="$PWD/build/windows/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LAUNCHER_TOOLS="$PWD/build/windows/tools"
sh tests/win/wine_bed.sh start
summary=$(mktemp)
trap 'sh tests/win/wine_bed.sh stop; rm -f "$summary"' EXIT

# figure <title> <command...>: runs one benchmark (at most half an hour) and
# keeps the lines that match $keep for the summary.
figure() {
    title=$1
    shift
    echo
    echo "=== $title"
    out=$(mktemp)
    if timeout 1800 "$@" >"$out" 2>&1; then
        cat "$out"
        { echo "$title"; grep -E "$keep" "$out" | sed 's/^ */    /'; } >>"$summary"
    else
        cat "$out"
        echo "(no figure: the benchmark failed)"
        printf '%s\n    (no figure: the benchmark failed)\n' "$title" >>"$summary"
    fi
    rm -f "$out"
}

echo "Machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg). A shared machine makes" \
    "every figure noisy; compare the figures of one run with each other."

keep='inflate_raw |crc32 |unpack |unpacked tree|peak memory'
figure "inflate and unpack (host build)" build/host/tests/bench/bench_inflate

keep='^straight|^through|^pipe|rate /'
figure "output pump (Windows build under Wine)" python3 tests/win/bench_output_pump.py 256 3

keep='^launcher client|^curl|^ratio'
figure "download from the loopback server (Windows build under Wine)" \
    python3 tests/win/bench_download.py 50 5

keep='median|mac_launcher /'
figure "mac_launcher against java -jar (Linux build)" sh scripts/bench_mac_launcher.sh "" 20

keep='bytes'
figure "program sizes" sh -c 'cd dist && for p in *.exe mac_launcher; do
    echo "$p: $(stat -c %s "$p") bytes"; done'

echo
echo "=== Summary"
cat "$summary"
