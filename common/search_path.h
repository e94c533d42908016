// The folders of a Windows PATH value that a search for a program may use.
#pragma once
#include <stddef.h>

// A full path that names its drive or server: "C:\..." or "C:/...", or
// "\\server\share" (also "\\?\..."). "C:name", "\name", ".", ".." and names
// without a drive are relative to a current folder, which another user may
// have chosen, and are not.
bool is_absolute_windows_path(const wchar_t* path, size_t length);

// The next folder of a ';'-separated PATH value at *cursor that is absolute,
// as `start` and `length`; relative and empty entries are passed over.
// Advances *cursor; false when none is left.
bool next_absolute_path_entry(const wchar_t** cursor, const wchar_t** start, size_t* length);
