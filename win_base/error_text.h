// The text of a Windows error code, for every message that names a failed call.
#pragma once
#include <windows.h>

// The system's text for a Windows error code; one shared static buffer.
const wchar_t* system_error_text(DWORD code);
