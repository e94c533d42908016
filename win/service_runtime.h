// The service runtime (entry point, control handler, status reports to the
// service control manager) and console mode. Both run the same supervisor.
#pragma once
#include <windows.h>

// The service's main function, handed to StartServiceCtrlDispatcherW.
void WINAPI service_entry(DWORD argc, LPWSTR* argv);

// Registered with the SCM: stops on STOP, SHUTDOWN and PRESHUTDOWN, answers
// INTERROGATE, refuses everything else with ERROR_CALL_NOT_IMPLEMENTED.
DWORD WINAPI service_control_handler(DWORD control, DWORD event_type, void* event_data,
                                     void* context);

// Sends the process-wide status with this state to the SCM. Does nothing
// outside the service (console mode, commands).
void report_service_status(DWORD state, DWORD win32_exit_code, DWORD service_exit_code,
                           DWORD wait_hint_ms);

// Heartbeat for slow start-up steps: while the service is still starting,
// reports START_PENDING again with the next checkpoint. Otherwise nothing.
void report_start_pending();

// Set once by the service entry; until then every report is skipped.
void set_service_status_handle(SERVICE_STATUS_HANDLE handle);

// Whether this process runs as the service (the control handler is registered).
bool running_as_service();

// Set by the service or console control handler to stop Java. Manual reset,
// never reset once set.
extern HANDLE stop_event;

// Set by the service entry once its supervisor has returned, just before it
// reports STOPPED. Manual reset.
extern HANDLE service_done_event;

// The `console` command: runs Java here until it ends or Ctrl+C stops it.
// Returns the supervisor's result, which becomes the exit code.
int run_console_mode();
