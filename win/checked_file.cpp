#include "win/checked_file.h"

#include <wchar.h>

#include "win_base/error_text.h"

namespace {

// Final paths of a long-path aware program can be longer than PATH_CAPACITY.
constexpr DWORD CHECK_PATH_CAPACITY = 32768;
constexpr DWORD OPEN_FLAGS = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;

CheckedFile refused(FileCheck check, DWORD error) {
    return {INVALID_HANDLE_VALUE, check, error};
}

// Skips \\?\ and turns \\?\UNC\server and \\server alike into server.
const wchar_t* comparable_path(const wchar_t* path, bool* unc) {
    *unc = false;
    if (wcsncmp(path, L"\\\\?\\UNC\\", 8) == 0) {
        *unc = true;
        return path + 8;
    }
    if (wcsncmp(path, L"\\\\?\\", 4) == 0) return path + 4;
    if (wcsncmp(path, L"\\\\", 2) == 0) {
        *unc = true;
        return path + 2;
    }
    return path;
}

CheckedFile check_handle(HANDLE handle, const wchar_t* path) {
    BY_HANDLE_FILE_INFORMATION information = {};
    if (!GetFileInformationByHandle(handle, &information))
        return refused(FileCheck::unchecked, GetLastError());
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return refused(FileCheck::reparse_point, 0);
    if (information.nNumberOfLinks > 1) return refused(FileCheck::several_names, 0);

    // One caller at a time (the entry's thread), and too large for its stack.
    static wchar_t final_path[CHECK_PATH_CAPACITY];
    static wchar_t full_path[CHECK_PATH_CAPACITY];
    static wchar_t long_path[CHECK_PATH_CAPACITY];
    DWORD length = GetFinalPathNameByHandleW(handle, final_path, CHECK_PATH_CAPACITY,
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return refused(FileCheck::unchecked, GetLastError());
    if (length >= CHECK_PATH_CAPACITY) return refused(FileCheck::unchecked, ERROR_BUFFER_OVERFLOW);
    length = GetFullPathNameW(path, CHECK_PATH_CAPACITY, full_path, nullptr);
    if (length == 0) return refused(FileCheck::unchecked, GetLastError());
    if (length >= CHECK_PATH_CAPACITY) return refused(FileCheck::unchecked, ERROR_BUFFER_OVERFLOW);
    // Short 8.3 names (a temp folder under C:\Users\LONGNA~1) come back long
    // in the final path. Expanding them follows no link.
    length = GetLongPathNameW(full_path, long_path, CHECK_PATH_CAPACITY);
    const wchar_t* given = length > 0 && length < CHECK_PATH_CAPACITY ? long_path : full_path;
    if (!is_same_path(given, final_path)) return refused(FileCheck::elsewhere, 0);
    return {handle, FileCheck::usable, 0};
}

CheckedFile check_or_discard(HANDLE handle, const wchar_t* path, bool created) {
    CheckedFile file = check_handle(handle, path);
    if (file.check == FileCheck::usable) return file;
    if (created) delete_through_handle(handle);
    CloseHandle(handle);
    return file;
}

} // namespace

CheckedFile open_checked_file(const wchar_t* path, DWORD access, DWORD share, bool create) {
    // Two rounds: a file made by someone else between the open and the
    // creation is opened and checked like any other.
    DWORD error = ERROR_FILE_NOT_FOUND;
    for (int round = 0; round < 2; round++) {
        HANDLE handle =
            CreateFileW(path, access, share, nullptr, OPEN_EXISTING, OPEN_FLAGS, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return check_or_discard(handle, path, false);
        error = GetLastError();
        if (!create || error != ERROR_FILE_NOT_FOUND) return refused(FileCheck::unopened, error);

        // DELETE access, so that a new file that fails the check can be taken back.
        handle =
            CreateFileW(path, access | DELETE, share, nullptr, CREATE_NEW, OPEN_FLAGS, nullptr);
        if (handle != INVALID_HANDLE_VALUE) return check_or_discard(handle, path, true);
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS) return refused(FileCheck::unopened, error);
    }
    // A link that leads to no file: neither opened nor made.
    return refused(FileCheck::unopened, error);
}

const wchar_t* file_check_reason(const CheckedFile& file) {
    switch (file.check) {
    case FileCheck::usable:
        return L"it is usable";
    case FileCheck::reparse_point:
        return L"it is a link or another reparse point";
    case FileCheck::several_names:
        return L"it has more than one name (a hard link)";
    case FileCheck::elsewhere:
        return L"it is reached through a link";
    case FileCheck::unopened:
    case FileCheck::unchecked:
        break;
    }
    return system_error_text(file.error);
}

bool is_same_path(const wchar_t* full_path, const wchar_t* final_path) {
    bool full_unc = false;
    bool final_unc = false;
    const wchar_t* a = comparable_path(full_path, &full_unc);
    const wchar_t* b = comparable_path(final_path, &final_unc);
    return full_unc == final_unc && CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

bool delete_through_handle(HANDLE handle) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != FALSE;
}

bool delete_even_read_only(HANDLE handle) {
    if (delete_through_handle(handle)) return true;
    DWORD error = GetLastError();
    FILE_BASIC_INFO basic = {};
    if (error != ERROR_ACCESS_DENIED ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
        !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        SetLastError(error);
        return false;
    }
    basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    // Zero times leave the file's times as they are.
    basic.CreationTime.QuadPart = 0;
    basic.LastAccessTime.QuadPart = 0;
    basic.LastWriteTime.QuadPart = 0;
    basic.ChangeTime.QuadPart = 0;
    if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic)) return false;
    return delete_through_handle(handle);
}
