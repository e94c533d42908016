// The Java process supervisor of console mode and the service: starts Java,
// ties it to the launcher's lifetime, stops it by closing its input, and
// decides from its exit code what comes next.
#pragma once
#include <windows.h>

// One running Java; every handle is owned by the supervisor.
struct JavaRun {
    HANDLE process;
    DWORD process_id;
    HANDLE stdin_writer;  // closing it is the stop request
    HANDLE output_reader; // Java's standard output and error, read by the pump
    HANDLE pump_thread;
};

// Runs Java until a stop is requested, Java ends for good or supervision gives
// up. Requires stop_event, the log and the settings. Results:
//   0      stop requested (also during a restart pause), or Java exited with 0
//   1      the pipes could not be made or Java could not be started
//   78     Java could not start FIPS mode
//   other  Java's exit code at the fifth unexpected exit within 10 minutes
DWORD supervise_java();

// Reads Java's exit code and releases the run: its input, the pump (cancelled
// when a process Java started still holds the pipe), the handles, the jar copy.
DWORD finish_java_run(JavaRun* run);
