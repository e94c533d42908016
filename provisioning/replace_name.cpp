#include "provisioning/replace_name.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "win_base/paths.h"
#include "win_base/text.h"

namespace {

// Fresh names tried before giving up; each call takes the next of this
// process, so only files that other processes are making stand in the way.
constexpr int FRESH_NAME_ATTEMPTS = 16;
constexpr size_t FRESH_SUFFIX_UNITS = 32; // ".<pid>-<count>.tmp" with room to spare

// A file made new beside `path` for replacing it, open for writing and
// renaming; INVALID_HANDLE_VALUE with the last error set when it cannot be
// made (whatever stands at its name is left alone). Its name is this
// process's own, so that one left by a start killed before its rename never
// blocks a later start.
HANDLE create_beside(const wchar_t* path) {
    static LONG counter = 0;
    if (wcslen(path) + FRESH_SUFFIX_UNITS >= PATH_CAPACITY) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    for (int attempt = 0; attempt < FRESH_NAME_ATTEMPTS; ++attempt) {
        wchar_t fresh[PATH_CAPACITY];
        print_text(fresh, L"%ls.%lu-%ld.tmp", path, GetCurrentProcessId(),
                   InterlockedIncrement(&counter));
        HANDLE file = CreateFileW(fresh, GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Renames the open file onto `path`, replacing what stands there.
bool rename_onto(HANDLE file, const wchar_t* path) {
    size_t length = wcslen(path);
    size_t nbytes = sizeof(FILE_RENAME_INFO) + length * sizeof(wchar_t);
    FILE_RENAME_INFO* rename = static_cast<FILE_RENAME_INFO*>(calloc(1, nbytes));
    if (!rename) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    rename->ReplaceIfExists = TRUE;
    rename->FileNameLength = static_cast<DWORD>(length * sizeof(wchar_t));
    memcpy(rename->FileName, path, length * sizeof(wchar_t));
    bool renamed =
        SetFileInformationByHandle(file, FileRenameInfo, rename, static_cast<DWORD>(nbytes)) != 0;
    free(rename);
    return renamed;
}

bool delete_on_close(HANDLE file) {
    FILE_DISPOSITION_INFO disposition = {TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

} // namespace

DWORD replace_small_file(const wchar_t* path, const void* bytes, DWORD nbytes) {
    HANDLE file = create_beside(path);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD written = 0;
    DWORD error = 0;
    if (!WriteFile(file, bytes, nbytes, &written, nullptr) || written != nbytes)
        error = written != nbytes && GetLastError() == 0 ? ERROR_WRITE_FAULT : GetLastError();
    if (error == 0 && !rename_onto(file, path)) error = GetLastError();
    if (error != 0) delete_on_close(file);
    CloseHandle(file);
    return error;
}

DWORD remove_name(const wchar_t* path) {
    if (GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES &&
        GetLastError() == ERROR_FILE_NOT_FOUND)
        return 0;
    HANDLE file = create_beside(path);
    if (file == INVALID_HANDLE_VALUE) return GetLastError();
    DWORD error = rename_onto(file, path) ? 0 : GetLastError();
    delete_on_close(file);
    CloseHandle(file);
    return error;
}
