// Decisions of the service runtime that need no service control manager:
// the fields of a status report and how the supervisor's result becomes the
// service's exit status.
#pragma once
#include <windows.h>
#include <stdint.h>

constexpr DWORD START_PENDING_WAIT_HINT_MS = 10000; // first report after registration
constexpr DWORD HEARTBEAT_WAIT_HINT_MS = 60000;     // provisioning may take a minute per step
constexpr DWORD STOP_PENDING_WAIT_HINT_MS = 5000;   // reported every 2 s while Java ends

// Fills every field of `status` for a report of `state`. Pending states take
// the counter's value as checkpoint and advance it; RUNNING and STOPPED send 0.
void fill_service_status(SERVICE_STATUS* status, DWORD state, DWORD win32_exit_code,
                         DWORD service_exit_code, DWORD wait_hint_ms, uint32_t* checkpoint_counter);

struct ServiceExitStatus {
    DWORD win32_exit_code;
    DWORD service_exit_code;
};

// A clean stop (0) and the FIPS failure (78) end the service with 0, so that
// the recovery actions do not start it again; anything else is reported as a
// service-specific error carrying the supervisor's result.
ServiceExitStatus service_exit_status(DWORD supervisor_result);

// What the control handler does with a control.
enum ServiceControlAction {
    CONTROL_ANSWER, // INTERROGATE: NO_ERROR, no report
    CONTROL_STOP,   // STOP, SHUTDOWN, PRESHUTDOWN
    CONTROL_REFUSE, // anything else: ERROR_CALL_NOT_IMPLEMENTED
};

ServiceControlAction service_control_action(DWORD control);
