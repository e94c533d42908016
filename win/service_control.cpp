#include "win/service_runtime.h"

#include "win/service_status.h"

DWORD WINAPI service_control_handler(DWORD control, DWORD, void*, void*) {
    switch (service_control_action(control)) {
    case CONTROL_ANSWER:
        return NO_ERROR;
    case CONTROL_STOP:
        report_service_status(SERVICE_STOP_PENDING, 0, 0, STOP_PENDING_WAIT_HINT_MS);
        SetEvent(stop_event);
        return NO_ERROR;
    case CONTROL_REFUSE:
        break;
    }
    return ERROR_CALL_NOT_IMPLEMENTED;
}
