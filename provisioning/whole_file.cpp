#include "provisioning/whole_file.h"

#include <windows.h>
#include <stdlib.h>

namespace {

constexpr DWORD PIECE = 1048576; // largest single ReadFile / WriteFile

} // namespace

char* read_whole_handle(HANDLE file, size_t* size) {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length)) return nullptr;
    if (static_cast<unsigned long long>(length.QuadPart) > WHOLE_FILE_LIMIT) {
        SetLastError(ERROR_FILE_TOO_LARGE);
        return nullptr;
    }
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) return nullptr;
    const size_t total = static_cast<size_t>(length.QuadPart);
    char* buffer = static_cast<char*>(malloc(total + 1));
    if (!buffer) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    size_t done = 0;
    while (done < total) {
        DWORD want = total - done > PIECE ? PIECE : static_cast<DWORD>(total - done);
        DWORD got = 0;
        SetLastError(ERROR_SUCCESS);
        if (!ReadFile(file, buffer + done, want, &got, nullptr) || got == 0) {
            DWORD error = GetLastError();
            if (error == ERROR_SUCCESS) error = ERROR_HANDLE_EOF;
            free(buffer);
            SetLastError(error);
            return nullptr;
        }
        done += got;
    }
    buffer[total] = '\0';
    *size = total;
    return buffer;
}

char* read_whole_file(const wchar_t* path, size_t* size) {
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return nullptr;
    char* buffer = read_whole_handle(file, size);
    DWORD error = GetLastError();
    CloseHandle(file);
    SetLastError(error);
    return buffer;
}

// Writes the bytes to a file just created and closes it.
static bool write_and_close(HANDLE file, const void* bytes, size_t size) {
    if (file == INVALID_HANDLE_VALUE) return false;
    const char* next = static_cast<const char*>(bytes);
    size_t left = size;
    while (left > 0) {
        DWORD want = left > PIECE ? PIECE : static_cast<DWORD>(left);
        DWORD written = 0;
        SetLastError(ERROR_SUCCESS);
        if (!WriteFile(file, next, want, &written, nullptr) || written == 0) {
            DWORD error = GetLastError();
            if (error == ERROR_SUCCESS) error = ERROR_WRITE_FAULT;
            CloseHandle(file);
            SetLastError(error);
            return false;
        }
        next += written;
        left -= written;
    }
    CloseHandle(file);
    return true;
}

bool write_whole_file(const wchar_t* path, const void* bytes, size_t size) {
    return write_and_close(
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr),
        bytes, size);
}

bool write_new_file(const wchar_t* path, const void* bytes, size_t size) {
    return write_and_close(
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
        bytes, size);
}
