#include "common/zip_path_set.h"

#include <cstdlib>
#include <cstring>

namespace {

char fold(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// FNV-1a over the folded bytes.
uint32_t folded_hash(const char* path) {
    uint32_t hash = 2166136261u;
    for (const char* c = path; *c; c++)
        hash = (hash ^ uint8_t(fold(*c))) * 16777619u;
    return hash;
}

bool same_folded(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

} // namespace

bool zip_path_set_init(ZipPathSet* set, uint32_t entries) {
    *set = ZipPathSet{};
    set->slot_count = 1;
    while (set->slot_count < size_t(entries) * 2)
        set->slot_count *= 2;
    set->slots = static_cast<uint32_t*>(std::calloc(set->slot_count, sizeof(uint32_t)));
    return set->slots != nullptr;
}

void zip_path_set_free(ZipPathSet* set) {
    std::free(set->slots);
    std::free(set->text);
    *set = ZipPathSet{};
}

ZipPathAdd zip_path_set_add(ZipPathSet* set, const char* path) {
    size_t mask = set->slot_count - 1;
    size_t slot = folded_hash(path) & mask;
    // Linear probing; the table is never more than half full.
    while (set->slots[slot] != 0) {
        if (same_folded(set->text + set->slots[slot] - 1, path)) return ZipPathAdd::seen_before;
        slot = (slot + 1) & mask;
    }
    size_t length = std::strlen(path) + 1;
    if (set->text_nbytes + length > UINT32_MAX - 1) return ZipPathAdd::no_memory;
    if (set->text_nbytes + length > set->text_capacity) {
        size_t capacity = (set->text_nbytes + length) * 2;
        char* grown = static_cast<char*>(std::realloc(set->text, capacity));
        if (!grown) return ZipPathAdd::no_memory;
        set->text = grown;
        set->text_capacity = capacity;
    }
    std::memcpy(set->text + set->text_nbytes, path, length);
    set->slots[slot] = uint32_t(set->text_nbytes + 1);
    set->text_nbytes += length;
    return ZipPathAdd::added;
}
