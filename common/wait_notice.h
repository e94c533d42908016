// A start that waits for another start's installation lock says so when the
// wait begins and again each minute, so that a log read during a long wait
// shows that the start is alive and what it waits for. The clock is passed in.
#pragma once
#include <stdint.h>

constexpr uint64_t WAIT_NOTICE_INTERVAL_MS = 60000;

// Whether a notice is due at `now_ms`; `*next_notice_ms` starts at the
// wait's beginning and moves a minute past each notice given. After a pause
// longer than a minute one notice is due, not one for each minute missed.
bool wait_notice_due(uint64_t now_ms, uint64_t* next_notice_ms);

// One start's wait for the lock: what it has said so far.
struct WaitNotice {
    bool said;         // the wait's first line was given
    uint64_t since_ms; // when the wait began
    uint64_t next_ms;  // when the next "still waits" line is due
};

enum class WaitLine {
    none,  // nothing to say yet
    first, // the wait begins
    again, // still waiting, a minute after the last line
};

// The line a start that finds the lock held at `now_ms` gives; `*minutes_ret`
// is the whole minutes it has waited.
WaitLine next_wait_line(WaitNotice* wait, uint64_t now_ms, uint64_t* minutes_ret);
