// set-user for an account without a password of its own (a virtual, built-in
// or managed service account): it has no rights in the working folder unless
// it is given them, and the launcher writes its own Java, the updates, the
// lock and the log there as that account.
#pragma once
#include <windows.h>

// "Modify": read, write, run and delete, never the permissions or the owner.
constexpr ACCESS_MASK OWN_FILES_RIGHTS =
    FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

// `dacl` with one more entry: `sid` may use OWN_FILES_RIGHTS on the folder and
// on everything made in it. The new DACL is LocalAlloc'ed; null with the
// error in `*error` when it cannot be made.
PACL dacl_with_own_files_rights(PACL dacl, PSID sid, DWORD* error);

// Whether `path` is `folder` or lies below it (ignoring case; a trailing
// backslash of `folder` does not matter).
bool is_in_folder(const wchar_t* path, const wchar_t* folder);

// Gives `sid` (the account named `account`) OWN_FILES_RIGHTS in the working
// folder and says so, or prints the icacls command that does it when it
// could not. Nothing is granted when the working folder holds the programs;
// a log outside the working folder is named, not granted.
void grant_own_files_rights(const wchar_t* account, PSID sid);
