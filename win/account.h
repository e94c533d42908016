// set-user: runs the installed service as a named account and grants that
// account "Log on as a service".
#pragma once

// Reads the password from its file (UTF-8, trailing CR and LF dropped, at
// most 511 characters into `password`) and deletes the file at once. False,
// with the message printed, when the file cannot be opened or is refused (a
// link, a second name, reached through a link), and it then stays; also false
// when it cannot be read, and it is deleted all the same.
bool read_password_file(const wchar_t* path, wchar_t* password);

// `password_file` is deleted as soon as it has been read, whatever follows.
// The password reaches only the service manager. Returns 0 or 1.
int set_service_account(const wchar_t* typed_account, const wchar_t* password_file);
