// set-user: runs the installed service as a named account and grants that
// account "Log on as a service".
#pragma once

// `password_file` is deleted as soon as it has been read, whatever follows.
// The password reaches only the service manager. Returns 0 or 1.
int set_service_account(const wchar_t* typed_account, const wchar_t* password_file);
