// The service commands: install, uninstall, start, stop, restart, status. Each
// acts on the service that service_name names, prints its own messages and
// returns the exit code (LAUNCHER_EXIT_OK, _ERROR or _NOT_INSTALLED).
#pragma once
#include <windows.h>

#include "common/launcher_exit.h"

constexpr int SERVICE_BINARY_PATH_CAPACITY = 4098;
constexpr DWORD STATE_POLL_MS = 1000;
constexpr ULONGLONG STATE_WAIT_LIMIT_MS = 3600000; // a first start may download Java

// What `install` asks the service manager to do when the service fails, and
// how long a shutdown waits for it.
struct ServiceRecovery {
    DWORD reset_period_s;   // a day without failures starts the count again
    DWORD restart_count;    // failures answered, each with a restart...
    DWORD restart_delay_ms; // ...after this pause
    DWORD preshutdown_ms;   // what a shutdown gives Java to stop
};
constexpr ServiceRecovery SERVICE_RECOVERY = {86400, 3, 60000, 600000};
constexpr DWORD SERVICE_RECOVERY_MAX_ACTIONS = 3;

// The failure actions of `recovery`, in `actions` (SERVICE_RECOVERY_MAX_ACTIONS
// of them): restarts only, no reboot message and no command.
SERVICE_FAILURE_ACTIONSW service_failure_actions(const ServiceRecovery& recovery,
                                                 SC_ACTION* actions);

// The word for a service state: stopped, starting, stopping, running, pending.
const wchar_t* service_state_name(DWORD state);

// Handles of one opened service; both null when the open failed.
struct OpenedService {
    SC_HANDLE manager;
    SC_HANDLE service;
    DWORD error; // why the open failed; ERROR_SERVICE_DOES_NOT_EXIST: not installed
};

// Opens the service with `access`, printing why when it cannot.
OpenedService open_service(DWORD access);
void close_service(OpenedService* opened);

// Polls the status every second while it stays in `state`, for up to an hour.
// Returns the last status read (dwCurrentState 0 when none could be read).
SERVICE_STATUS_PROCESS wait_while_state(SC_HANDLE service, DWORD state);

int stop_service_and_wait(SC_HANDLE service);

int install_service();
int uninstall_service();
// `start` is (false, true), `stop` (true, false), `restart` (true, true).
int start_stop_restart(bool stop_first, bool start_after);
int print_service_status();
