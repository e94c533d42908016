#!/bin/sh
# Fails when a file of a code folder includes a project header that
# cmake/layers.txt does not allow that folder: a header of a higher folder, or
# one reached by a path relative to the including file ("../win/log.h"),
# which no include root of the build can refuse.
set -eu
cd "$(dirname "$0")/.."
table=cmake/layers.txt
folders=$(sed -n 's/^\([a-z_]*\):.*/\1/p' "$table")
status=0
for folder in $folders; do
    allowed=$(sed -n "s/^$folder: *//p" "$table")
    for file in $(git ls-files "$folder/*.cpp" "$folder/*.h"); do
        # Every quoted include, and angle includes of a project folder.
        sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p;
                s/^[[:space:]]*#[[:space:]]*include[[:space:]]*\(<[^>]*\/[^>]*>\).*/\1/p' "$file" |
        while read -r target; do
            case "$target" in
                "<"*)
                    top=${target#<}
                    top=${top%%/*}
                    echo "$folders" | grep -qx "$top" || continue
                    ;;
                */*) top=${target%%/*} ;;
                *) top=$folder ;; # beside the including file
            esac
            if ! echo " $allowed " | grep -q " $top "; then
                echo "$file: includes $target, which $folder/ may not reach ($allowed)"
                exit 1
            fi
        done || status=1
    done
done
exit $status
