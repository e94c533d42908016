// The service's control handler.
#pragma once
#include <windows.h>

// Registered with the SCM: stops on STOP, SHUTDOWN and PRESHUTDOWN, answers
// INTERROGATE, refuses everything else with ERROR_CALL_NOT_IMPLEMENTED.
DWORD WINAPI service_control_handler(DWORD control, DWORD event_type, void* event_data,
                                     void* context);
