#include "common/wait_notice.h"

bool wait_notice_due(uint64_t now_ms, uint64_t* next_notice_ms) {
    if (now_ms < *next_notice_ms) return false;
    *next_notice_ms = now_ms + WAIT_NOTICE_INTERVAL_MS;
    return true;
}

WaitLine next_wait_line(WaitNotice* wait, uint64_t now_ms, uint64_t* minutes_ret) {
    if (!wait->said) {
        wait->said = true;
        wait->since_ms = now_ms;
        wait->next_ms = now_ms + WAIT_NOTICE_INTERVAL_MS;
        *minutes_ret = 0;
        return WaitLine::first;
    }
    *minutes_ret =
        now_ms > wait->since_ms ? (now_ms - wait->since_ms) / WAIT_NOTICE_INTERVAL_MS : 0;
    return wait_notice_due(now_ms, &wait->next_ms) ? WaitLine::again : WaitLine::none;
}
