// Paths of the provisioning files, all relative to the working folder, and the
// existence tests the provisioning code uses throughout.
#pragma once
#include <windows.h>

// `name` resolved against the settings' working folder; `out` holds
// PATH_CAPACITY units.
void working_path(const wchar_t* name, wchar_t* out);

// `folder` + "\" + `name`, cut to PATH_CAPACITY units.
void join_path(const wchar_t* folder, const wchar_t* name, wchar_t* out);

// GetFileAttributesW succeeds and the directory attribute is clear / set.
bool is_existing_file(const wchar_t* path);
bool is_existing_folder(const wchar_t* path);
