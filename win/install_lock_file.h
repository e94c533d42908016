// The file behind provisioning's installation lock, Java.lock in the working
// folder. The lock is an exclusive byte-range lock on it, which the system
// drops with its holder, however it ends; the file itself stays. Merely
// having the file open holds nothing: the launcher opens it sharing
// everything, and only a handle that can read or write it can lock it, which
// its security descriptor (win/lock_security.h) gives to trusted accounts
// alone.
#pragma once
#include <windows.h>

// Opens, checks, protects and locks the file at `path`. Null on failure, with
// `*busy` set when another start holds the lock, and otherwise `*error` and
// `*reason` saying why the file is refused or cannot be had.
HANDLE open_install_lock(const wchar_t* path, bool* busy, DWORD* error, const wchar_t** reason);

// Whether the final path of an opened file, `file_final`, is `name` directly
// inside the folder whose final path is `folder_final` (both as
// GetFinalPathNameByHandleW gives them), ignoring case as the file system
// does. Links on the way to the folder are in both final paths alike; a link
// at the file's own name is not.
bool is_named_in_folder(const wchar_t* folder_final, const wchar_t* name,
                        const wchar_t* file_final);
