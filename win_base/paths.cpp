#include "win_base/paths.h"

#include <wchar.h>

#include "win_base/text.h"

bool resolve_path(const wchar_t* base, const wchar_t* path, wchar_t* out) {
    // Joined, the two may be longer than a path until "." and ".." go.
    constexpr size_t JOINED_CAPACITY = 2 * PATH_CAPACITY + 1;
    wchar_t joined[JOINED_CAPACITY];
    bool absolute = (path[0] && path[1] == L':') || (path[0] == L'\\' && path[1] == L'\\') ||
                    (path[0] == L'/' && path[1] == L'/');
    size_t length = 0;
    if (absolute) {
        length = copy_text(joined, JOINED_CAPACITY, path);
    } else {
        length = copy_text(joined, JOINED_CAPACITY, base);
        if (length > 0 && joined[length - 1] != L'\\')
            length = append_text(joined, JOINED_CAPACITY, L"\\");
        length = append_text(joined, JOINED_CAPACITY, path);
    }
    for (wchar_t* c = joined; *c; c++) {
        if (*c == L'/') *c = L'\\';
    }
    DWORD full = GetFullPathNameW(joined, PATH_CAPACITY, out, nullptr);
    if (full > 0 && full < (DWORD)PATH_CAPACITY) return true;
    copy_text(out, PATH_CAPACITY, joined);
    // Without normalisation the joined text is used when it fits.
    return full == 0 && length < (size_t)PATH_CAPACITY;
}

void join_path(const wchar_t* folder, const wchar_t* name, wchar_t* out) {
    print_text(out, PATH_CAPACITY, L"%ls\\%ls", folder, name);
}

bool is_existing_file(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_existing_folder(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
