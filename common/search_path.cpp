#include "common/search_path.h"

namespace {

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool is_letter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

} // namespace

bool is_absolute_windows_path(const wchar_t* path, size_t length) {
    if (length >= 3 && is_letter(path[0]) && path[1] == L':' && is_separator(path[2])) return true;
    // A UNC path needs a server name after the two separators.
    return length >= 3 && is_separator(path[0]) && is_separator(path[1]) && !is_separator(path[2]);
}

bool next_absolute_path_entry(const wchar_t** cursor, const wchar_t** start, size_t* length) {
    while (**cursor) {
        const wchar_t* entry = *cursor;
        const wchar_t* end = entry;
        while (*end && *end != L';')
            end++;
        *cursor = *end ? end + 1 : end;
        if (is_absolute_windows_path(entry, size_t(end - entry))) {
            *start = entry;
            *length = size_t(end - entry);
            return true;
        }
    }
    return false;
}
