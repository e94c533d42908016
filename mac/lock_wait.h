// What a start shows while it waits for Java.lock that another start holds.
#pragma once

#include "mac/dialogs.h"

#include <string>

// An interactive start that still waits after a moment shows the download
// notice's waiting text, from which it can be quit.
struct LockWaitNotice {
    bool interactive;
    int pauses;            // pauses waited so far
    bool shown;            // the notice was opened
    bool closed;           // ... and is gone again (Hide, or its time ran out)
    ProgressDialog dialog; // while shown and not closed
    std::string answer;    // what the notice printed so far
};

LockWaitNotice begin_lock_wait_notice(bool interactive);

// Waits about `pause_ms` before the lock is tried again, with the notice open
// once the wait has lasted a moment. Quit there ends the process with exit
// code 0 (logged under log_folder).
void pause_for_lock(LockWaitNotice* notice, int pause_ms, const std::string& log_folder);

// Closes the notice if it is open.
void end_lock_wait_notice(LockWaitNotice* notice);
