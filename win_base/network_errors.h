// Texts for the network errors a download can meet, where no message table
// has them: the system's table has none of WinHTTP's codes, and under Wine
// winhttp.dll has no table and the system's table no Winsock texts.
#pragma once
#include <windows.h>

// Microsoft's documented wording, shortened; null for any other code.
const wchar_t* network_error_text(DWORD code);
