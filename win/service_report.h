// Status reports to the service control manager, and the two events that the
// service runtime and console mode share to stop Java.
#pragma once
#include <windows.h>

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
