#include "common/restart_policy.h"

JavaExitAction java_exit_action(uint32_t exit_code) {
    switch (exit_code) {
    case 0:
        return JAVA_EXIT_STOP_FOR_GOOD;
    case JAVA_EXIT_RESTART:
        return JAVA_EXIT_START_AGAIN;
    case JAVA_EXIT_FIPS:
        return JAVA_EXIT_FIPS_FAILURE;
    default:
        return JAVA_EXIT_UNEXPECTED;
    }
}

void clear_exit_times(ExitTimes* times) {
    for (uint64_t& slot : times->slots)
        slot = 0;
    times->index = 0;
}

int record_unexpected_exit(ExitTimes* times, uint64_t now_ms) {
    times->slots[times->index] = now_ms;
    int recent = 0;
    for (uint64_t slot : times->slots) {
        if (slot != 0 && slot <= now_ms && now_ms - slot < RESTART_WINDOW_MS) recent++;
    }
    return recent;
}

void advance_exit_slot(ExitTimes* times) {
    times->index = (times->index + 1) % RESTART_LIMIT;
}

bool stop_timeout_passed(uint64_t elapsed_ms, int32_t timeout_secs) {
    return elapsed_ms >= static_cast<uint64_t>(static_cast<uint32_t>(timeout_secs)) * 1000;
}
