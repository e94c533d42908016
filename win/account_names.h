// Text rules of set-user that need no system: how the typed account is given
// to the service manager and looked up, and how the password file's text ends.
#pragma once
#include <stddef.h>

constexpr size_t ACCOUNT_CAPACITY = 512;     // 511 characters and a terminator
constexpr size_t PASSWORD_CAPACITY = 512;    // 511 characters and a terminator
constexpr size_t PASSWORD_FILE_BYTES = 1536; // at most 1535 bytes are read

// DOMAIN\user, .\user, NT AUTHORITY\... and user@domain stay as typed; a bare
// name is a local account, ".\name". `account` holds ACCOUNT_CAPACITY units.
void service_account_name(const wchar_t* typed, wchar_t* account);

// The name to look up for the account: without a leading ".\".
const wchar_t* account_lookup_name(const wchar_t* account);

// Removes trailing CR and LF characters; every other character, blanks
// included, belongs to the password.
void strip_line_end(wchar_t* text);
