// What the supervisor does after Java has ended: the meaning of Java's exit
// codes and the restart policy for unexpected exits. Pure decisions; the
// clock is passed in.
#pragma once
#include <stdint.h>

constexpr uint32_t JAVA_EXIT_RESTART = 64; // Java asks to be started again at once
constexpr uint32_t JAVA_EXIT_FIPS = 78;    // FIPS mode could not start; never restarted
// How Java's line that gives the reason for JAVA_EXIT_FIPS begins.
constexpr char FIPS_LINE_PREFIX[] = "FIPS mode can not start";

constexpr int RESTART_LIMIT = 5;               // unexpected exits that end supervision...
constexpr uint64_t RESTART_WINDOW_MS = 600000; // ...when they fall within 10 minutes
constexpr uint32_t RESTART_PAUSE_MS = 10000;   // pause before a start after such an exit
constexpr uint32_t STOP_POLL_MS = 2000;        // slices of the wait for a stopping Java
constexpr uint32_t KILL_WAIT_MS = 10000;       // wait for a killed Java to be gone

enum JavaExitAction {
    JAVA_EXIT_STOP_FOR_GOOD, // 0
    JAVA_EXIT_START_AGAIN,   // 64, not counted
    JAVA_EXIT_FIPS_FAILURE,  // 78
    JAVA_EXIT_UNEXPECTED,    // anything else: the restart policy decides
};

JavaExitAction java_exit_action(uint32_t exit_code);

// Times (tick counts in ms) of the recent unexpected exits, in a ring of
// RESTART_LIMIT slots; 0 marks an empty slot.
struct ExitTimes {
    uint64_t slots[RESTART_LIMIT];
    unsigned index; // slot of the next unexpected exit
};

void clear_exit_times(ExitTimes* times);

// Stores `now_ms` in the current slot and returns how many stored exits,
// this one included, lie less than RESTART_WINDOW_MS before `now_ms`.
// RESTART_LIMIT means give up.
int record_unexpected_exit(ExitTimes* times, uint64_t now_ms);

// Moves on to the next slot; called when Java is started again after a pause.
void advance_exit_slot(ExitTimes* times);

// Whether a stopping Java has used up its time: `timeout_secs` is the stop
// timeout in force, taken as unsigned like the setting it comes from.
bool stop_timeout_passed(uint64_t elapsed_ms, int32_t timeout_secs);
