// Paths: the capacity of every path buffer of the Windows launcher, resolving
// a path against a folder, and the existence tests used throughout.
#pragma once
#include <windows.h>

constexpr int PATH_CAPACITY = 4096; // UTF-16 units including the terminator

// Makes `path` absolute against `base` (drive letters and UNC paths are kept),
// turns slashes into backslashes and normalises. `out` holds PATH_CAPACITY units.
// False when the result does not fit: `out` then holds it cut, which names
// another file, so a caller that cannot go without the path refuses it.
bool resolve_path(const wchar_t* base, const wchar_t* path, wchar_t* out);

// `folder` + "\" + `name`, cut to PATH_CAPACITY units.
void join_path(const wchar_t* folder, const wchar_t* name, wchar_t* out);

// GetFileAttributesW succeeds and the directory attribute is clear / set.
bool is_existing_file(const wchar_t* path);
bool is_existing_folder(const wchar_t* path);
