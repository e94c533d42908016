#include "win/service_runtime.h"

#include "win/entry.h"
#include "win/log.h"
#include "win/profile.h"
#include "win/service_control.h"
#include "win/service_events.h"
#include "win/service_report.h"
#include "win/service_status.h"
#include "win/settings.h"
#include "win/supervisor.h"

void WINAPI service_entry(DWORD argc, LPWSTR* argv) {
    const wchar_t* name = argc > 0 && argv[0] != nullptr ? argv[0] : L"";
    // The event exists before the handler can be called with a stop.
    stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    service_done_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SERVICE_STATUS_HANDLE handle =
        RegisterServiceCtrlHandlerExW(name, service_control_handler, nullptr);
    if (handle == nullptr) return;
    set_service_status_handle(handle);
    report_service_status(SERVICE_START_PENDING, 0, 0, START_PENDING_WAIT_HINT_MS);

    load_settings();
    open_launcher_log();
    log_line(L"Service %ls starting (launcher %ls, %ls)", name, LAUNCHER_VERSION,
             program_paths.executable_path);
    if (!settings.found) {
        log_line(L"Missing %ls; can't start", program_paths.settings_path);
        report_service_status(SERVICE_STOPPED, ERROR_FILE_NOT_FOUND, 0, 0);
        return;
    }
    DWORD result = supervise_java();
    SetEvent(service_done_event);
    log_line(L"Service stopped");
    event_service_stopped();
    ServiceExitStatus exit_status = service_exit_status(result);
    report_service_status(SERVICE_STOPPED, exit_status.win32_exit_code,
                          exit_status.service_exit_code, 0);
}
