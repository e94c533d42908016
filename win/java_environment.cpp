#include "win/java_environment.h"

#include <windows.h>
#include <stdlib.h>
#include <wchar.h>

#include "win/settings.h"

namespace {

// Length of an entry's name: up to its '='. Entries of the form "=C:=C:\x"
// (a drive's current folder) have their name after the leading '='.
size_t name_length(const wchar_t* entry) {
    const wchar_t* equals = wcschr(entry + 1, L'=');
    return equals ? (size_t)(equals - entry) : wcslen(entry);
}

// The units of a block up to and including its last terminator.
size_t block_units(const wchar_t* block) {
    const wchar_t* end = block;
    while (*end)
        end += wcslen(end) + 1;
    return (size_t)(end - block) + 1;
}

bool is_set_by(const wchar_t* java_env, const wchar_t* entry) {
    size_t length = name_length(entry);
    for (const wchar_t* own = java_env; *own; own += wcslen(own) + 1) {
        if (name_length(own) == length && _wcsnicmp(own, entry, length) == 0) return true;
    }
    return false;
}

} // namespace

wchar_t* make_environment_block(const wchar_t* inherited, const wchar_t* java_env) {
    if (java_env[0] == 0) return nullptr;
    size_t capacity = (inherited ? block_units(inherited) : 1) + block_units(java_env);
    wchar_t* block = (wchar_t*)malloc(capacity * sizeof(wchar_t));
    if (block == nullptr) return nullptr;
    size_t used = 0;
    for (const wchar_t* entry = inherited; entry && *entry; entry += wcslen(entry) + 1) {
        if (is_set_by(java_env, entry)) continue;
        size_t length = wcslen(entry) + 1;
        wmemcpy(block + used, entry, length);
        used += length;
    }
    for (const wchar_t* own = java_env; *own; own += wcslen(own) + 1) {
        size_t length = wcslen(own) + 1;
        if (own[name_length(own) + 1] == 0) continue; // "NAME=": removed
        wmemcpy(block + used, own, length);
        used += length;
    }
    // An empty block still needs its two terminators.
    block[used] = 0;
    if (used == 0) block[1] = 0;
    return block;
}

wchar_t* make_java_environment() {
    if (settings.java_env[0] == 0) return nullptr;
    wchar_t* inherited = GetEnvironmentStringsW();
    wchar_t* block = make_environment_block(inherited, settings.java_env);
    if (inherited) FreeEnvironmentStringsW(inherited);
    return block;
}
