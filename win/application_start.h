// The application profile's double-click start: Java prepared (an own Java
// provisioned behind the progress window when needed), started with
// javaw.exe and waited for; what the user must know is shown in message boxes.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr size_t START_FAILURE_TEXT_CAPACITY = 33280; // a full command line and the words

// Returns the exit code: 0 once the application ended, 78 after a FIPS
// failure, 1 when Java could not be started.
int run_application_start();

// A Java that ends with an error this soon after its start failed to start,
// as the user sees it: the start says so instead of ending silently.
constexpr uint64_t EARLY_EXIT_MS = 10000;

// Whether Java's end after `run_ms` is such a failed start (not a FIPS
// failure, which has its own box, nor a request to be started again).
bool failed_at_once(uint32_t exit_code, uint64_t run_ms);

// What the box shown when Java could not be started names.
struct StartFailure {
    const wchar_t* provisioning; // provisioning's last failure; empty when none
    const wchar_t* log_path;     // the log, or null when none could be written
    // Where this user may put a Java: L"" the Java folder next to the program,
    // a path for another folder, null for none (the advice is then left out).
    const wchar_t* java_folder;
    const wchar_t* error_text; // the start's error text
    const wchar_t* command_line;
};

// The text of that box: provisioning's failure and the log path when
// provisioning recorded one, otherwise the start's error text and the command
// line. Cut to `capacity` units.
void compose_start_failure_text(const StartFailure& failure, wchar_t* text, size_t capacity);

// The text of the box shown when Java failed at once. Cut to `capacity` units.
void compose_early_exit_text(uint32_t exit_code, const wchar_t* command_line,
                             const wchar_t* log_path, wchar_t* text, size_t capacity);
