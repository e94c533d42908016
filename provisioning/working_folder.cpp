#include "provisioning/working_folder.h"

#include <wchar.h>

#include "win/settings.h"

void working_path(const wchar_t* name, wchar_t* out) {
    resolve_path(settings.working_dir, name, out);
}

void join_path(const wchar_t* folder, const wchar_t* name, wchar_t* out) {
    _snwprintf(out, PATH_CAPACITY, L"%ls\\%ls", folder, name);
    out[PATH_CAPACITY - 1] = L'\0';
}

bool is_existing_file(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool is_existing_folder(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
