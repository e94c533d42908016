// set-user: runs the installed service as a named account and grants that
// account "Log on as a service"; an account without a password (the service's
// virtual account, LocalService, NetworkService, a group-managed account)
// takes no password file and is given the working folder's files instead.
#pragma once

// Whether `typed` names an account that set-user takes without a password file.
bool account_needs_no_password(const wchar_t* typed);

// Reads the password from its file (UTF-8, trailing CR and LF dropped) and
// deletes the file, both through one checked handle. False, with the message
// printed and the file left as it is, when it cannot be opened or is refused:
// a link, a second name, reached through a link, the settings file, more
// than PASSWORD_FILE_LIMIT bytes, more than one line, not UTF-8, more than
// 511 characters. Also false when it cannot be read, and it then stays too.
bool read_password_file(const wchar_t* path, wchar_t* password);

// `password_file` is null for an account that needs none. The service is
// checked before the file is touched; the file is deleted only once it has
// been read as a password, and the password reaches only the service
// manager. Returns 0 or 1.
int set_service_account(const wchar_t* typed_account, const wchar_t* password_file);
