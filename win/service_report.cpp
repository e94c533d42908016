#include "win/service_report.h"

#include "win/service_status.h"

HANDLE stop_event;
HANDLE service_done_event;

static SERVICE_STATUS_HANDLE status_handle; // null outside the service
static SERVICE_STATUS service_status;       // the last state reported
static uint32_t checkpoint_counter = 1;     // never reset

bool running_as_service() {
    return status_handle != nullptr;
}

// The service thread and the control handler both report, without a lock:
// the handler only ever reports STOP_PENDING, and a checkpoint counted twice
// in a race is harmless to the SCM.
void report_service_status(DWORD state, DWORD win32_exit_code, DWORD service_exit_code,
                           DWORD wait_hint_ms) {
    if (status_handle == nullptr) return;
    fill_service_status(&service_status, state, win32_exit_code, service_exit_code, wait_hint_ms,
                        &checkpoint_counter);
    SetServiceStatus(status_handle, &service_status);
}

void report_start_pending() {
    if (status_handle == nullptr || service_status.dwCurrentState != SERVICE_START_PENDING) return;
    report_service_status(SERVICE_START_PENDING, 0, 0, HEARTBEAT_WAIT_HINT_MS);
}

void set_service_status_handle(SERVICE_STATUS_HANDLE handle) {
    status_handle = handle;
}
