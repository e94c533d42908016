#include "common/wait_notice.h"

bool wait_notice_due(uint64_t now_ms, uint64_t* next_notice_ms) {
    if (now_ms < *next_notice_ms) return false;
    *next_notice_ms = now_ms + WAIT_NOTICE_INTERVAL_MS;
    return true;
}
