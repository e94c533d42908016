#include "win/console_mode.h"

#include "provisioning/https_client.h"
#include "win/log.h"
#include "win/profile.h"
#include "win/service_report.h"
#include "win/settings.h"
#include "win/supervisor.h"

// Every console event (Ctrl+C, Ctrl+Break, closing the window, logoff,
// shutdown) becomes a graceful stop; returning TRUE keeps Windows from ending
// the launcher, which would take Java down with it through the job.
static BOOL WINAPI console_stop_handler(DWORD) {
    SetEvent(stop_event);
    http_cancel_transfers();
    return TRUE;
}

int run_console_mode() {
    stop_event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    load_settings();
    set_log_console_echo(true);
    open_launcher_log();
    SetConsoleCtrlHandler(console_stop_handler, TRUE);
    log_line(L"Running in the console (launcher %ls); Ctrl+C stops Java", LAUNCHER_VERSION);
    return static_cast<int>(supervise_java());
}
