// Writing and removing a file by its name without ever acting through a link:
// DeleteFileW, and a delete disposition on a handle, delete what a Unix link
// to a file leads to under Wine (which shows such a link as the file itself),
// and CREATE_ALWAYS writes into it. A rename onto a name replaces the name
// itself, link or not, on Windows and under Wine. So both go through a file
// made new beside the name and renamed onto it through its own handle.
#pragma once
#include <windows.h>

// The name's file replaced by a new one holding the bytes. 0 or the error.
DWORD replace_small_file(const wchar_t* path, const void* bytes, DWORD nbytes);

// The name removed: a new, empty file renamed onto it, then deleted through
// its handle; a link goes as the link alone. 0 (also when nothing was there)
// or the error.
DWORD remove_name(const wchar_t* path);
