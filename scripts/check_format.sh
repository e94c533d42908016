#!/bin/sh
# Fails when a C++ source of the repository differs from what .clang-format makes of it.
set -eu
cd "$(dirname "$0")/.."
format=$(command -v clang-format || command -v clang-format-14)
git ls-files '*.cpp' '*.h' | xargs "$format" --dry-run --Werror
