// Reading and writing a file in one piece.
#pragma once
#include <windows.h>
#include <stddef.h>

// Larger files are refused with ERROR_FILE_TOO_LARGE.
constexpr unsigned long long WHOLE_FILE_LIMIT = 536870912; // 512 MiB

// The whole file plus a terminating NUL in a buffer from malloc (the caller
// frees it), with its byte count in *size. Null on failure, with the last
// error set.
char* read_whole_file(const wchar_t* path, size_t* size);

// The same from the start of a file open for reading; the handle stays open.
char* read_whole_handle(HANDLE file, size_t* size);

// Creates or replaces the file with exactly these bytes; false on failure,
// with the last error set.
bool write_whole_file(const wchar_t* path, const void* bytes, size_t size);

// The same for a file that must not exist yet: whatever the file system takes
// for the same name (other letters, other case rules) fails with
// ERROR_FILE_EXISTS and is left as it was.
bool write_new_file(const wchar_t* path, const void* bytes, size_t size);
