#!/bin/sh
# Runs every test: host (plain and under ASan/UBSan), the Windows build under
# Wine, a short run of each fuzz target on its committed corpus, and the arm64
# macOS build, whose program is read back rather than run.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
jobs=$(nproc)
status=0
for preset in host host-asan windows fuzz macos; do
    echo "=== $preset"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j "$jobs"
    ctest --preset "$preset" -j "$jobs" || status=1
done
exit $status
