// Who besides the trusted accounts may change a folder: the decision from its
// security descriptor alone, without asking the system about anything else.
#pragma once
#include <windows.h>

// Rights that let one plant, replace or remove what the folder holds, or take
// the folder over: write or add a file, append or add a folder, delete, delete
// a child, change the permissions or the owner. Generic rights in an entry
// count as the file rights they map to (GENERIC_WRITE is no DELETE).
constexpr ACCESS_MASK FOLDER_WRITE_RIGHTS =
    FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;

// Of the folder above one the service runs from: the rights to remove or
// rename what it holds (delete-child), or to give oneself that right.
constexpr ACCESS_MASK PARENT_WRITE_RIGHTS = FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;

constexpr int FOLDER_WRITERS_CAPACITY = 8;

struct FolderWriters {
    int count;                          // at most FOLDER_WRITERS_CAPACITY are kept
    PSID sids[FOLDER_WRITERS_CAPACITY]; // into the descriptor, or a static Everyone
};

enum class FolderRole {
    runs_from, // the service runs from it: FOLDER_WRITE_RIGHTS, on it and on what is made in it
    parent,    // holds such a folder: PARENT_WRITE_RIGHTS on the folder itself
};

// The accounts that may use any of the role's rights, found as Windows checks
// access: for the folder itself and for files and folders made inside it at
// any depth (by the inherit flags), each right decided by the first entry in
// order that names it: an allow to the account itself, or a deny to it or to
// a group that surely holds it (Everyone; Authenticated Users for a user or
// a group of users). An allow to a group names that group. The
// owner has READ_CONTROL and WRITE_DAC on the folder besides, which no deny
// takes away, unless an OWNER RIGHTS entry on the folder says what the owner
// may do instead. Not named: Administrators, SYSTEM, TrustedInstaller and the
// `trusted_count` accounts of `trusted` (the service's account, the
// administrator running the command); the owner is trusted only as one of
// these. No DACL at all lets everyone do everything: Everyone. Each account
// is named once: those of allow entries in their order, then the owner.
FolderWriters other_folder_writers(PSECURITY_DESCRIPTOR descriptor, FolderRole role,
                                   const PSID* trusted, int trusted_count);
