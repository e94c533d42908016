#include "win_base/paths.h"

#include <wchar.h>

#include "win_base/text.h"

void resolve_path(const wchar_t* base, const wchar_t* path, wchar_t* out) {
    wchar_t joined[PATH_CAPACITY];
    bool absolute = (path[0] && path[1] == L':') || (path[0] == L'\\' && path[1] == L'\\') ||
                    (path[0] == L'/' && path[1] == L'/');
    if (absolute) {
        copy_text(joined, PATH_CAPACITY, path);
    } else {
        size_t length = copy_text(joined, PATH_CAPACITY, base);
        if (length > 0 && joined[length - 1] != L'\\') append_text(joined, PATH_CAPACITY, L"\\");
        append_text(joined, PATH_CAPACITY, path);
    }
    for (wchar_t* c = joined; *c; c++) {
        if (*c == L'/') *c = L'\\';
    }
    DWORD length = GetFullPathNameW(joined, PATH_CAPACITY, out, nullptr);
    if (length == 0 || length >= (DWORD)PATH_CAPACITY) copy_text(out, PATH_CAPACITY, joined);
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
