// The service's side of the program: what the service control dispatcher runs.
#pragma once
#include <windows.h>

// The service's main function; argv[0] is the service name the SCM passes.
void WINAPI service_entry(DWORD argc, LPWSTR* argv);
