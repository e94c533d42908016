#include "win/service_control.h"

#include "provisioning/https_client.h"
#include "win/log.h"
#include "win/service_report.h"
#include "win/service_status.h"
#include "win/stop_owner.h"

namespace {

// Without a Java to wait for, a stop ends the preparation within this time:
// the transfer is cancelled, the partial files go. A call that cannot be
// cancelled (Wine's WinHTTP ends a stalled receive only at its timeout) does
// not hold the service up longer.
constexpr DWORD STOP_WITHOUT_JAVA_MS = 5000;

DWORD WINAPI end_a_stop_without_java(void*) {
    if (WaitForSingleObject(service_done_event, STOP_WITHOUT_JAVA_MS) == WAIT_OBJECT_0) return 0;
    // A Java started meanwhile: the supervisor stops it within the stop
    // timeout, which may well be longer than this.
    if (!watchdog_takes_stop()) return 0;
    // Everything a preparation has open is safe to leave to the system: the
    // download and the installation lock go when their handles close, and an
    // unfinished Java folder is marked so for the next start.
    log_line(L"The start did not end within %lu seconds of the stop request; the launcher ends "
             L"now",
             STOP_WITHOUT_JAVA_MS / 1000);
    report_service_status(SERVICE_STOPPED, 0, 0, 0);
    ExitProcess(0);
}

} // namespace

DWORD WINAPI service_control_handler(DWORD control, DWORD, void*, void*) {
    switch (service_control_action(control)) {
    case CONTROL_ANSWER:
        return NO_ERROR;
    case CONTROL_STOP: {
        report_service_status(SERVICE_STOP_PENDING, 0, 0, STOP_PENDING_WAIT_HINT_MS);
        bool first = WaitForSingleObject(stop_event, 0) != WAIT_OBJECT_0;
        SetEvent(stop_event);
        // A download in progress would otherwise hold the stop up until its
        // receive timeout.
        http_cancel_transfers();
        // Whether a Java was started is decided when the watchdog's time is
        // up, not now: one may be starting.
        if (first) {
            HANDLE watchdog =
                CreateThread(nullptr, 0, end_a_stop_without_java, nullptr, 0, nullptr);
            if (watchdog) CloseHandle(watchdog);
        }
        return NO_ERROR;
    }
    case CONTROL_REFUSE:
        break;
    }
    return ERROR_CALL_NOT_IMPLEMENTED;
}
