// heartbeat_probe: a service built from the launcher's status reporting, for
// a scenario that watches the heartbeat through the SCM. Started by the SCM,
// it reports START_PENDING, beats every 300 ms for as many beats as its first
// service argument says (default 10), reports RUNNING, beats once more (which
// must change nothing), and stops when told to.
#include <windows.h>
#include <stdlib.h>

#include "win/service_control.h"
#include "win/service_report.h"
#include "win/service_status.h"

static void WINAPI probe_entry(DWORD argc, LPWSTR* argv) {
    stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SERVICE_STATUS_HANDLE handle =
        RegisterServiceCtrlHandlerExW(argc > 0 ? argv[0] : L"", service_control_handler, nullptr);
    if (handle == nullptr) return;
    set_service_status_handle(handle);
    report_service_status(SERVICE_START_PENDING, 0, 0, START_PENDING_WAIT_HINT_MS);
    unsigned beats = argc > 1 ? wcstoul(argv[1], nullptr, 10) : 10;
    for (unsigned i = 0; i < beats; i++) {
        Sleep(300);
        report_start_pending();
    }
    report_service_status(SERVICE_RUNNING, 0, 0, 0);
    report_start_pending();
    WaitForSingleObject(stop_event, INFINITE);
    report_service_status(SERVICE_STOPPED, 0, 0, 0);
}

int wmain() {
    static wchar_t own_process[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{own_process, probe_entry}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? 0 : 1;
}
