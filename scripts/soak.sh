#!/bin/sh
# Soak rounds beside the tests: builds the host and windows presets (which
# make everything the rounds use, the macOS cases' application jar among
# them), starts the Wine test server, and runs every tests/soak/soak_*.py
# with N rounds per case (default 10). Each prints "<case>: K of N survived
# (<invariant>)".
# Wine's standard error of the rounds goes to build/soak-stderr.log. Not part
# of scripts/test.sh; the exit code is 1 when a round did not survive.
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-10}
for preset in host windows; do
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j8 >/dev/null
done
ctest --preset windows -R '^wine\.start$' >/dev/null
status=0
: >build/soak-stderr.log
for script in tests/soak/soak_*.py; do
    python3 "$script" "$rounds" 2>>build/soak-stderr.log || status=1
done
ctest --preset windows -R '^wine\.stop$' >/dev/null
exit $status
