// The security descriptor of Java.lock. A file made in a program folder
// inherits Users: Read, and whoever may read the lock may also lock it, so the
// lock gets a protected list of its own: full control for Administrators,
// SYSTEM and the accounts that start Java here, nothing for anyone else.
#pragma once
#include <windows.h>

// The accounts granted the lock besides Administrators and SYSTEM; a null
// member is left out.
struct LockAccounts {
    PSID folder_owner;    // the owner of the working folder
    PSID service_account; // the account the service is set to run as
    PSID this_user;       // the account of this process
};

// The descriptor's text: "D:P" and one full-control entry per account, each
// account once. False when it does not fit `capacity` units or an account
// has no text form.
bool lock_security_text(const LockAccounts& accounts, wchar_t* text, size_t capacity);

// The descriptor itself (self-relative, freed with LocalFree), or null with
// the last error set.
PSECURITY_DESCRIPTOR make_lock_security(const LockAccounts& accounts);
