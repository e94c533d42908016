// Text rules of set-user that need no system: how the typed account is given
// to the service manager and looked up, which accounts need no password, and
// what a password file may hold.
#pragma once
#include <stddef.h>

constexpr size_t ACCOUNT_CAPACITY = 512;  // 511 characters and a terminator
constexpr size_t PASSWORD_CAPACITY = 512; // 511 characters and a terminator
// A larger file is no password file: Windows passwords are far shorter, even
// with every character three bytes of UTF-8.
constexpr size_t PASSWORD_FILE_LIMIT = 1024;

// DOMAIN\user, .\user, NT AUTHORITY\... and user@domain stay as typed; a bare
// name is a local account, ".\name". `account` holds ACCOUNT_CAPACITY units.
void service_account_name(const wchar_t* typed, wchar_t* account);

// The name to look up for the account: without a leading ".\".
const wchar_t* account_lookup_name(const wchar_t* account);

// Removes trailing CR and LF characters; every other character, blanks
// included, belongs to the password.
void strip_line_end(wchar_t* text);

enum class AccountKind {
    password,        // an ordinary account, given with a password file
    virtual_account, // NT SERVICE\<service>: made by the service manager for the service
    local_service,   // NT AUTHORITY\LocalService
    network_service, // NT AUTHORITY\NetworkService
    managed,         // DOMAIN\name$: a group-managed service account, its password kept by AD
};

// The kind of an account as service_account_name gave it (names ignore case).
AccountKind service_account_kind(const wchar_t* account);

// Why a password file's bytes cannot be a password (one line of at most
// PASSWORD_FILE_LIMIT bytes, without zero bytes; trailing CR and LF are
// allowed), as a text for a message, or null when they can be.
const wchar_t* password_file_refusal(const char* bytes, size_t count);
