// The paths an extraction has written so far, compared as Windows compares
// names: ignoring the case of ASCII letters. Two entries of one path would
// replace one another, or merge two trees into one.
#pragma once

#include <cstddef>
#include <cstdint>

struct ZipPathSet {
    uint32_t* slots;   // 1 + offset of a path in `text`; 0 for a free slot
    size_t slot_count; // a power of two, at least twice the entries
    char* text;        // the paths, each NUL-terminated
    size_t text_nbytes;
    size_t text_capacity;
};

// Room for `entries` paths. False when the memory cannot be had.
bool zip_path_set_init(ZipPathSet* set, uint32_t entries);
void zip_path_set_free(ZipPathSet* set);

enum class ZipPathAdd { added, seen_before, no_memory };

// Adds `path` unless an equal one (ignoring ASCII case) is there already.
// At most the `entries` of the init are added.
ZipPathAdd zip_path_set_add(ZipPathSet* set, const char* path);
