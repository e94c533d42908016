#include "win/service_status.h"

#include "common/restart_policy.h"

void fill_service_status(SERVICE_STATUS* status, DWORD state, DWORD win32_exit_code,
                         DWORD service_exit_code, DWORD wait_hint_ms,
                         uint32_t* checkpoint_counter) {
    status->dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status->dwCurrentState = state;
    // A starting service may spend minutes installing Java; a stop then ends
    // the installation (its transfer cancelled, its files removed) instead of
    // being refused until it is over.
    status->dwControlsAccepted = state == SERVICE_RUNNING || state == SERVICE_START_PENDING
                                     ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PRESHUTDOWN
                                     : 0;
    status->dwWin32ExitCode = win32_exit_code;
    status->dwServiceSpecificExitCode = service_exit_code;
    status->dwWaitHint = wait_hint_ms;
    if (state == SERVICE_RUNNING || state == SERVICE_STOPPED) {
        status->dwCheckPoint = 0;
    } else {
        status->dwCheckPoint = (*checkpoint_counter)++;
    }
}

ServiceExitStatus service_exit_status(DWORD supervisor_result) {
    if (supervisor_result == 0 || supervisor_result == JAVA_EXIT_FIPS) return {NO_ERROR, 0};
    return {ERROR_SERVICE_SPECIFIC_ERROR, supervisor_result};
}

ServiceControlAction service_control_action(DWORD control) {
    switch (control) {
    case SERVICE_CONTROL_INTERROGATE:
        return CONTROL_ANSWER;
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
    case SERVICE_CONTROL_PRESHUTDOWN:
        return CONTROL_STOP;
    default:
        return CONTROL_REFUSE;
    }
}
