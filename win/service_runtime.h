// The service runtime: the entry point that the service control manager
// calls, which runs the supervisor until a stop.
#pragma once
#include <windows.h>

// The service's main function, handed to StartServiceCtrlDispatcherW.
void WINAPI service_entry(DWORD argc, LPWSTR* argv);
