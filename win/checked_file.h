// Files the elevated program opens at a path that another process of the user
// chose or could have swapped: the result file and the password file. Such a
// file is used only through a handle that has been checked to be one plain
// file, reached by no link, at exactly the path given.
#pragma once
#include <windows.h>

enum class FileCheck {
    usable,        // `handle` is open and checked
    unopened,      // no file could be opened or made there; `error` says why
    reparse_point, // a symbolic link, junction or other reparse point
    several_names, // a file with more than one hard link
    elsewhere,     // the handle's file lies at another path: a link on the way
    unchecked,     // the handle could not be asked; `error` says why
};

struct CheckedFile {
    HANDLE handle; // INVALID_HANDLE_VALUE unless check is usable
    FileCheck check;
    DWORD error; // for unopened and unchecked
};

// Opens the existing file at `path` with `access` and `share`, never truncating
// it and following no link at its end. With `create`, a missing file is made
// anew (it can never be one that appeared in between); a file made here and
// then refused is removed again through its handle. Nothing is changed in a
// refused file.
CheckedFile open_checked_file(const wchar_t* path, DWORD access, DWORD share, bool create);

// Why a file was refused, for a message ("it is reached through a link"); for
// unopened and unchecked the system's text of the error.
const wchar_t* file_check_reason(const CheckedFile& file);

// Whether `final_path` (as GetFinalPathNameByHandleW gives it, with or without
// \\?\ or \\?\UNC\) names the same path as `full_path` (a full path without
// short names), ignoring case as the file system does.
bool is_same_path(const wchar_t* full_path, const wchar_t* final_path);

// Deletes the file behind `handle` (opened with DELETE access) through that
// handle, never by a second look-up of its path.
bool delete_through_handle(HANDLE handle);

// The same for a read-only file: the attribute is cleared through the handle
// (opened with FILE_WRITE_ATTRIBUTES too) and the deletion tried again. False
// with the last error set when the file stays.
bool delete_even_read_only(HANDLE handle);
