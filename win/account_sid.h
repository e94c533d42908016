// The SID of an account a service may run as, with the built-in and virtual
// accounts known without asking the system: a virtual account's SID follows
// from the service's name alone, and exists only once the service does.
#pragma once
#include <windows.h>

#include "win/account_names.h"

// Fills `sid` (SECURITY_MAX_SID_SIZE bytes) for `account` (as
// service_account_name gives it, of the given kind): S-1-5-19 and S-1-5-20
// for LocalService and NetworkService, S-1-5-80-<SHA-1 of the upper-case
// service name> for NT SERVICE\<name>, LocalSystem's S-1-5-18, and a look-up
// for any other. False with the last error set when it cannot be had.
bool account_sid(const wchar_t* account, AccountKind kind, BYTE* sid);
