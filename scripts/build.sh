#!/bin/sh
# Builds the Windows launchers and the arm64 macOS launcher into dist/, with
# MavroTest.app around the latter, its zip and SHA256SUMS, installing what is
# missing, then starts the demo when there is one.
set -eu
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target dist
cmake --preset macos >/dev/null
cmake --build --preset macos -j "$(nproc)" --target dist
echo "Built into dist/:"
ls -l dist
cat dist/SHA256SUMS
if [ -f scripts/demo.sh ]; then
    exec sh scripts/demo.sh
fi
