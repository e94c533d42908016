// The accounts the launcher's own files are made for: the account the
// service of the settings runs as, and the account of this process.
#pragma once
#include <windows.h>

// Into `sid` (SECURITY_MAX_SID_SIZE bytes); false when no service is named,
// it is not installed or its account is unknown here.
bool service_account_sid(BYTE* sid);

// The user this process runs as, into `sid` (SECURITY_MAX_SID_SIZE bytes).
bool process_user_sid(BYTE* sid);
