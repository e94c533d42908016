// Who besides the trusted accounts may change a folder: the decision from its
// security descriptor alone, without asking the system about anything else.
#pragma once
#include <windows.h>

// Rights that let one plant, replace or remove what the folder holds, or take
// the folder over: write or add a file, append or add a folder, delete, delete
// a child, change the permissions or the owner, and the generic forms.
constexpr ACCESS_MASK FOLDER_WRITE_RIGHTS = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE |
                                            FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER |
                                            GENERIC_WRITE | GENERIC_ALL;

constexpr int FOLDER_WRITERS_CAPACITY = 8;

struct FolderWriters {
    int count;                          // at most FOLDER_WRITERS_CAPACITY are kept
    PSID sids[FOLDER_WRITERS_CAPACITY]; // into the descriptor, or a static Everyone
};

// The accounts that the descriptor's DACL grants any of FOLDER_WRITE_RIGHTS,
// on the folder or (inherit-only) on what is made inside it, other than
// Administrators, SYSTEM, TrustedInstaller, CREATOR OWNER, the descriptor's
// owner and `service_account` (null when unknown). A right that an earlier
// deny entry refuses to the same account does not count. No DACL at all lets
// everyone do everything: Everyone. Each account is named once.
FolderWriters other_folder_writers(PSECURITY_DESCRIPTOR descriptor, PSID service_account);
