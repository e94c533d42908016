// The account the service of the settings is set to run as, by its SID.
#pragma once
#include <windows.h>

// Into `sid` (SECURITY_MAX_SID_SIZE bytes); false when no service is named,
// it is not installed, it runs as LocalSystem or its account is unknown here.
bool service_account_sid(BYTE* sid);
