#include "provisioning/failure_report.h"

#include <stdarg.h>
#include <wchar.h>

#include "common/log_limits.h"
#include "provisioning/host.h"

namespace {

wchar_t last_failure[FAILURE_TEXT_CAPACITY];
// The log takes messages up to its own line limit, longer than the
// last-failure text; only the preparing thread reports, so one buffer serves.
wchar_t log_message[LOG_MESSAGE_CAPACITY];

} // namespace

void report_provisioning_failure(const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    _vsnwprintf(log_message, sizeof log_message / sizeof log_message[0], format, arguments);
    va_end(arguments);
    log_message[sizeof log_message / sizeof log_message[0] - 1] = L'\0';
    wcsncpy(last_failure, log_message, FAILURE_TEXT_CAPACITY - 1);
    last_failure[FAILURE_TEXT_CAPACITY - 1] = L'\0';
    provisioning_log(L"%ls", log_message);
}

void clear_provisioning_failure() {
    last_failure[0] = L'\0';
}

const wchar_t* last_provisioning_failure() {
    return last_failure;
}
