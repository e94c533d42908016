# Sourced by the tool scripts beside it: the Zig of build/tools, with its
# global cache beside it and its local cache in the folder the build runs the
# tool from, so that nothing lands outside the build tree.
tools=$(cd "$(dirname "$0")/../../build/tools" && pwd)
zig=$tools/zig-0.11.0/zig
export ZIG_GLOBAL_CACHE_DIR="${ZIG_GLOBAL_CACHE_DIR:-$tools/zig-cache}"
export ZIG_LOCAL_CACHE_DIR="${ZIG_LOCAL_CACHE_DIR:-$PWD/zig-cache}"
