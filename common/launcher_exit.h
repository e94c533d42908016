// The exit codes of the Windows launchers' commands, and how the elevated
// copy's run becomes the exit code of the copy that asked for it.
#pragma once

#include <stdint.h>

enum LauncherExit : int {
    LAUNCHER_EXIT_OK = 0,
    LAUNCHER_EXIT_ERROR = 1,
    LAUNCHER_EXIT_DECLINED = 2,      // administrator approval was declined
    LAUNCHER_EXIT_NOT_INSTALLED = 3, // the service of service_name does not exist
};

// What became of asking for the elevated copy.
struct ElevatedRun {
    bool started;         // the system ran the copy
    bool declined;        // it did not, because the user declined the approval
    bool exit_code_known; // the copy's process came back and its exit code was read
    uint32_t exit_code;   // the copy's exit code, when known
};

// The copy's own exit code when it ran and ended, so that a caller sees what
// the commands did; LAUNCHER_EXIT_DECLINED when the user said no, and
// LAUNCHER_EXIT_ERROR for every other way it could not be run or read.
int elevated_run_exit_code(const ElevatedRun& run);
