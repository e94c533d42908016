#include "win/service_events.h"

#include "common/restart_policy.h"
#include "win/event_log.h"
#include "win_base/text.h"

namespace {

constexpr int NUMBER_CAPACITY = 24;

int restart_pause_s() {
    return static_cast<int>(RESTART_PAUSE_MS / 1000);
}

int restart_window_min() {
    return static_cast<int>(RESTART_WINDOW_MS / 60000);
}

} // namespace

static_assert(EVENT_FIPS_REFUSAL == JAVA_EXIT_FIPS, "the FIPS event keeps the exit code's number");

void event_service_started(DWORD java_process_id) {
    wchar_t pid[NUMBER_CAPACITY];
    print_text(pid, L"%lu", java_process_id);
    const wchar_t* strings[] = {event_source_name(), pid};
    write_event(EVENT_SERVICE_STARTED, EVENTLOG_INFORMATION_TYPE, strings, 2);
}

void event_service_stopped() {
    const wchar_t* strings[] = {event_source_name()};
    write_event(EVENT_SERVICE_STOPPED, EVENTLOG_INFORMATION_TYPE, strings, 1);
}

void event_java_started_again(DWORD exit_code, int recent) {
    wchar_t numbers[5][NUMBER_CAPACITY];
    print_text(numbers[0], L"%lu", exit_code);
    print_text(numbers[1], L"%d", restart_pause_s());
    print_text(numbers[2], L"%d", recent);
    print_text(numbers[3], L"%d", RESTART_LIMIT);
    print_text(numbers[4], L"%d", restart_window_min());
    const wchar_t* strings[] = {event_source_name(), numbers[0], numbers[1],
                                numbers[2],          numbers[3], numbers[4]};
    write_event(EVENT_JAVA_STARTED_AGAIN, EVENTLOG_WARNING_TYPE, strings, 6);
}

void event_service_gave_up(DWORD exit_code) {
    wchar_t numbers[3][NUMBER_CAPACITY];
    print_text(numbers[0], L"%d", RESTART_LIMIT);
    print_text(numbers[1], L"%d", restart_window_min());
    print_text(numbers[2], L"%lu", exit_code);
    const wchar_t* strings[] = {event_source_name(), numbers[0], numbers[1], numbers[2]};
    write_event(EVENT_SERVICE_GAVE_UP, EVENTLOG_ERROR_TYPE, strings, 4);
}

void event_no_own_java(const wchar_t* cause) {
    if (cause[0] == L'\0') return;
    const wchar_t* strings[] = {event_source_name(), cause};
    write_event(EVENT_NO_OWN_JAVA, EVENTLOG_ERROR_TYPE, strings, 2);
}

void event_fips_refusal(const wchar_t* message) {
    const wchar_t* strings[] = {message};
    write_event(EVENT_FIPS_REFUSAL, EVENTLOG_ERROR_TYPE, strings, 1);
}
