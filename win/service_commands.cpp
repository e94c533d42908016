#include "win/service_commands.h"

#include <wchar.h>

#include "win/console.h"
#include "win/entry.h"
#include "win/event_log.h"
#include "win/folder_warning.h"
#include "win/service_manager_calls.h"
#include "win/service_options.h"
#include "win/settings.h"
#include "win_base/error_text.h"
#include "win_base/text.h"

const wchar_t* service_state_name(DWORD state) {
    switch (state) {
    case SERVICE_STOPPED:
        return L"stopped";
    case SERVICE_START_PENDING:
        return L"starting";
    case SERVICE_STOP_PENDING:
        return L"stopping";
    case SERVICE_RUNNING:
        return L"running";
    default:
        return L"pending";
    }
}

OpenedService open_service(DWORD access) {
    OpenedService opened = {};
    opened.manager = service_manager.open_manager(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (opened.manager == nullptr) {
        opened.error = GetLastError();
        console_print(L"Can't open the service manager: %ls", system_error_text(opened.error));
        return opened;
    }
    opened.service = service_manager.open_service(opened.manager, settings.service_name, access);
    if (opened.service == nullptr) {
        opened.error = GetLastError();
        if (opened.error == ERROR_SERVICE_DOES_NOT_EXIST) {
            console_print(L"%ls is not installed.", settings.service_name);
        } else {
            console_print(L"Can't open %ls: %ls", settings.service_name,
                          system_error_text(opened.error));
        }
        service_manager.close_handle(opened.manager);
        opened.manager = nullptr;
    }
    return opened;
}

void close_service(OpenedService* opened) {
    if (opened->service != nullptr) service_manager.close_handle(opened->service);
    if (opened->manager != nullptr) service_manager.close_handle(opened->manager);
    opened->service = nullptr;
    opened->manager = nullptr;
}

static bool query_status(SC_HANDLE service, SERVICE_STATUS_PROCESS* status) {
    DWORD needed = 0;
    return QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(status),
                                sizeof *status, &needed) != 0;
}

SERVICE_STATUS_PROCESS wait_while_state(SC_HANDLE service, DWORD state) {
    SERVICE_STATUS_PROCESS status = {};
    ULONGLONG first = GetTickCount64();
    while (query_status(service, &status) && status.dwCurrentState == state &&
           GetTickCount64() - first < STATE_WAIT_LIMIT_MS) {
        Sleep(STATE_POLL_MS);
    }
    return status;
}

int stop_service_and_wait(SC_HANDLE service) {
    SERVICE_STATUS ignored;
    if (!ControlService(service, SERVICE_CONTROL_STOP, &ignored)) {
        DWORD error = GetLastError();
        if (error == ERROR_SERVICE_NOT_ACTIVE) {
            console_print(L"%ls is not running.", settings.service_name);
            return LAUNCHER_EXIT_OK;
        }
        // A service in a pending state refuses controls; wait for it below.
        if (error != ERROR_SERVICE_CANNOT_ACCEPT_CTRL) {
            console_print(L"Can't stop %ls: %ls", settings.service_name, system_error_text(error));
            return LAUNCHER_EXIT_ERROR;
        }
    }
    console_print(L"Stopping %ls...", settings.service_name);
    SERVICE_STATUS_PROCESS status = wait_while_state(service, SERVICE_STOP_PENDING);
    if (status.dwCurrentState == SERVICE_STOPPED) {
        console_print(L"%ls stopped.", settings.service_name);
        return LAUNCHER_EXIT_OK;
    }
    console_print(L"%ls is still %ls.", settings.service_name,
                  service_state_name(status.dwCurrentState));
    return LAUNCHER_EXIT_ERROR;
}

SERVICE_FAILURE_ACTIONSW service_failure_actions(const ServiceRecovery& recovery,
                                                 SC_ACTION* actions) {
    DWORD count = recovery.restart_count < SERVICE_RECOVERY_MAX_ACTIONS
                      ? recovery.restart_count
                      : SERVICE_RECOVERY_MAX_ACTIONS;
    for (DWORD i = 0; i < count; i++)
        actions[i] = {SC_ACTION_RESTART, recovery.restart_delay_ms};
    SERVICE_FAILURE_ACTIONSW failure_actions = {};
    failure_actions.dwResetPeriod = recovery.reset_period_s;
    failure_actions.cActions = count;
    failure_actions.lpsaActions = actions;
    return failure_actions;
}

// The description, recovery actions and pre-shutdown time of the service.
// Results are not checked: Wine, for one, refuses the failure-actions flag.
static void configure_recovery(SC_HANDLE service) {
    SERVICE_DESCRIPTIONW description = {settings.description};
    service_manager.change_config2(service, SERVICE_CONFIG_DESCRIPTION, &description);

    SC_ACTION actions[SERVICE_RECOVERY_MAX_ACTIONS];
    SERVICE_FAILURE_ACTIONSW failure_actions = service_failure_actions(SERVICE_RECOVERY, actions);
    service_manager.change_config2(service, SERVICE_CONFIG_FAILURE_ACTIONS, &failure_actions);

    // Also on a stop with a non-zero exit code: that is how a Java that gave up
    // or could not start ends the service.
    SERVICE_FAILURE_ACTIONS_FLAG flag = {TRUE};
    service_manager.change_config2(service, SERVICE_CONFIG_FAILURE_ACTIONS_FLAG, &flag);

    SERVICE_PRESHUTDOWN_INFO preshutdown = {SERVICE_RECOVERY.preshutdown_ms};
    service_manager.change_config2(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, &preshutdown);
}

// The delayed flag lies apart from the start type and only counts for an
// automatic start; an update from delayed to auto must clear it. The system
// may refuse it (Wine's service manager has no such flag): that is said.
static int apply_delayed_start(SC_HANDLE service) {
    bool wanted = settings.service_start == SERVICE_START_DELAYED;
    SERVICE_DELAYED_AUTO_START_INFO info = {};
    if (!wanted) {
        DWORD needed = 0;
        if (!service_manager.query_config2(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO,
                                           reinterpret_cast<BYTE*>(&info), sizeof info, &needed) ||
            !info.fDelayedAutostart)
            return LAUNCHER_EXIT_OK;
    }
    info.fDelayedAutostart = wanted ? TRUE : FALSE;
    if (service_manager.change_config2(service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO, &info))
        return LAUNCHER_EXIT_OK;
    console_print(wanted ? L"Can't make %ls start delayed: %ls"
                         : L"Can't turn off the delayed start of %ls: %ls",
                  settings.service_name, system_error_text(GetLastError()));
    return LAUNCHER_EXIT_ERROR;
}

// The notes of the settings file, where install applies it: a bad start_type
// or a cut display name shows here and not only in the log.
static void print_settings_notes() {
    const wchar_t* note = settings.settings_notes;
    while (*note != L'\0') {
        const wchar_t* end = wcschr(note, L'\n');
        size_t length = end ? (size_t)(end - note) : wcslen(note);
        wchar_t line[NOTES_CAPACITY];
        wmemcpy(line, note, length);
        line[length] = L'\0';
        console_print(L"%ls (%ls)", line, program_paths.settings_path);
        if (end == nullptr) break;
        note = end + 1;
    }
}

int install_service() {
    print_settings_notes();
    wchar_t binary_path[SERVICE_BINARY_PATH_CAPACITY] = L"";
    append_quoted_argument(binary_path, SERVICE_BINARY_PATH_CAPACITY,
                           program_paths.executable_path);
    DWORD start_type = service_start_type(settings.service_start);

    SC_HANDLE manager = service_manager.open_manager(
        nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    if (manager == nullptr) {
        console_print(L"Can't open the service manager: %ls", system_error_text(GetLastError()));
        return LAUNCHER_EXIT_ERROR;
    }
    SC_HANDLE service = service_manager.create_service(
        manager, settings.service_name, settings.display_name, SERVICE_ALL_ACCESS,
        SERVICE_WIN32_OWN_PROCESS, start_type, SERVICE_ERROR_NORMAL, binary_path, nullptr, nullptr,
        settings.service_dependencies, nullptr, nullptr);
    if (service != nullptr) {
        console_print(L"%ls installed: %ls", settings.service_name, binary_path);
    } else {
        DWORD error = GetLastError();
        if (error != ERROR_SERVICE_EXISTS) {
            console_print(L"Can't install %ls: %ls", settings.service_name,
                          system_error_text(error));
            service_manager.close_handle(manager);
            return LAUNCHER_EXIT_ERROR;
        }
        // An update keeps the account: set-user may have changed it. The
        // dependencies are replaced, an empty list removing the old ones.
        service = service_manager.open_service(manager, settings.service_name, SERVICE_ALL_ACCESS);
        if (service == nullptr ||
            !service_manager.change_config(service, SERVICE_WIN32_OWN_PROCESS, start_type,
                                           SERVICE_ERROR_NORMAL, binary_path, nullptr, nullptr,
                                           settings.service_dependencies, nullptr, nullptr,
                                           settings.display_name)) {
            console_print(L"Can't update %ls: %ls", settings.service_name,
                          system_error_text(GetLastError()));
            if (service != nullptr) service_manager.close_handle(service);
            service_manager.close_handle(manager);
            return LAUNCHER_EXIT_ERROR;
        }
        console_print(L"%ls was already installed; updated it: %ls", settings.service_name,
                      binary_path);
    }
    configure_recovery(service);
    int result = apply_delayed_start(service);
    service_manager.close_handle(service);
    service_manager.close_handle(manager);
    DWORD error = 0;
    if (!register_event_source(program_paths.executable_path, &error)) {
        console_print(L"Can't register %ls as a source of the Event Log: %ls", event_source_name(),
                      system_error_text(error));
        result = LAUNCHER_EXIT_ERROR;
    }
    warn_about_writable_folders();
    return result;
}

// The event source goes with the service, and also after a service that
// someone else removed; a source of the name that another program
// registered is left alone.
static int remove_event_source() {
    DWORD error = 0;
    if (unregister_event_source(program_paths.executable_path, &error)) return LAUNCHER_EXIT_OK;
    console_print(L"Can't remove %ls as a source of the Event Log: %ls", event_source_name(),
                  system_error_text(error));
    return LAUNCHER_EXIT_ERROR;
}

int uninstall_service() {
    OpenedService opened = open_service(DELETE | SERVICE_STOP | SERVICE_QUERY_STATUS);
    if (opened.service == nullptr)
        return opened.error == ERROR_SERVICE_DOES_NOT_EXIST ? remove_event_source()
                                                            : LAUNCHER_EXIT_ERROR;
    SERVICE_STATUS_PROCESS status;
    if (query_status(opened.service, &status) && status.dwCurrentState != SERVICE_STOPPED) {
        stop_service_and_wait(opened.service);
    }
    int result = LAUNCHER_EXIT_OK;
    if (DeleteService(opened.service)) {
        console_print(L"%ls removed.", settings.service_name);
        result = remove_event_source();
    } else {
        console_print(L"Can't remove %ls: %ls", settings.service_name,
                      system_error_text(GetLastError()));
        result = LAUNCHER_EXIT_ERROR;
    }
    close_service(&opened);
    return result;
}

static int start_and_wait(SC_HANDLE service) {
    if (!StartServiceW(service, 0, nullptr)) {
        DWORD error = GetLastError();
        if (error == ERROR_SERVICE_ALREADY_RUNNING) {
            console_print(L"%ls is already running.", settings.service_name);
            return LAUNCHER_EXIT_OK;
        }
        console_print(L"Can't start %ls: %ls", settings.service_name, system_error_text(error));
        return LAUNCHER_EXIT_ERROR;
    }
    SERVICE_STATUS_PROCESS status = wait_while_state(service, SERVICE_START_PENDING);
    if (status.dwCurrentState == SERVICE_RUNNING) {
        console_print(L"%ls started (pid %lu).", settings.service_name, status.dwProcessId);
        return LAUNCHER_EXIT_OK;
    }
    console_print(L"%ls did not start (%ls); see %ls", settings.service_name,
                  service_state_name(status.dwCurrentState), settings.log_file);
    return LAUNCHER_EXIT_ERROR;
}

int start_stop_restart(bool stop_first, bool start_after) {
    OpenedService opened = open_service(SERVICE_START | SERVICE_STOP | SERVICE_QUERY_STATUS);
    if (opened.service == nullptr)
        return opened.error == ERROR_SERVICE_DOES_NOT_EXIST ? LAUNCHER_EXIT_NOT_INSTALLED
                                                            : LAUNCHER_EXIT_ERROR;
    int result = LAUNCHER_EXIT_OK;
    if (stop_first) result = stop_service_and_wait(opened.service);
    if (start_after && result == LAUNCHER_EXIT_OK) result = start_and_wait(opened.service);
    close_service(&opened);
    return result;
}

// How the installed service starts and what it waits for, as the service
// manager has it; nothing when it cannot be read.
static void print_start_config(SC_HANDLE manager) {
    SC_HANDLE service =
        service_manager.open_service(manager, settings.service_name, SERVICE_QUERY_CONFIG);
    if (service == nullptr) return;
    // The most the call returns, by its documentation.
    static BYTE buffer[8192];
    auto* config = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer);
    DWORD needed = 0;
    if (service_manager.query_config(service, config, sizeof buffer, &needed)) {
        SERVICE_DELAYED_AUTO_START_INFO delayed = {};
        bool is_delayed = service_manager.query_config2(
                              service, SERVICE_CONFIG_DELAYED_AUTO_START_INFO,
                              reinterpret_cast<BYTE*>(&delayed), sizeof delayed, &needed) &&
                          delayed.fDelayedAutostart;
        const wchar_t* start = installed_start_word(config->dwStartType, is_delayed);
        wchar_t names[DEPENDENCY_LIST_CAPACITY];
        dependencies_text(config->lpDependencies ? config->lpDependencies : L"", names,
                          DEPENDENCY_LIST_CAPACITY);
        if (names[0] != L'\0')
            console_print(L"%ls starts %ls and depends on %ls.", settings.service_name, start,
                          names);
        else
            console_print(L"%ls starts %ls and depends on no other service.", settings.service_name,
                          start);
    }
    service_manager.close_handle(service);
}

int print_service_status() {
    if (settings.service_name[0] == L'\0') return LAUNCHER_EXIT_NOT_INSTALLED;
    OpenedService opened = open_service(SERVICE_QUERY_STATUS);
    if (opened.service == nullptr)
        return opened.error == ERROR_SERVICE_DOES_NOT_EXIST ? LAUNCHER_EXIT_NOT_INSTALLED
                                                            : LAUNCHER_EXIT_ERROR;
    SERVICE_STATUS_PROCESS status;
    if (query_status(opened.service, &status)) {
        if (status.dwCurrentState == SERVICE_RUNNING) {
            console_print(L"%ls is running (pid %lu).", settings.service_name, status.dwProcessId);
        } else if (status.dwCurrentState == SERVICE_STOPPED &&
                   status.dwWin32ExitCode == ERROR_SERVICE_SPECIFIC_ERROR) {
            console_print(L"%ls is stopped (last Java exit code %lu).", settings.service_name,
                          status.dwServiceSpecificExitCode);
        } else {
            console_print(L"%ls is %ls.", settings.service_name,
                          service_state_name(status.dwCurrentState));
        }
    }
    print_start_config(opened.manager);
    close_service(&opened);
    warn_about_writable_folders();
    return LAUNCHER_EXIT_OK;
}
