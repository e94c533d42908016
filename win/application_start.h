// The application profile's double-click start: Java prepared (an own Java
// provisioned behind the progress window when needed), started with
// javaw.exe and waited for; what the user must know is shown in message boxes.
#pragma once
#include <stddef.h>

constexpr size_t START_FAILURE_TEXT_CAPACITY = 33280; // a full command line and the words

// Returns the exit code: 0 once the application ended, 78 after a FIPS
// failure, 1 when Java could not be started.
int run_application_start();

// The text of the box shown when Java could not be started: provisioning's
// last failure and the log path when provisioning recorded one (`failure` not
// empty), otherwise the start's error text and the command line. Cut to
// `capacity` units.
void compose_start_failure_text(wchar_t* text, size_t capacity, const wchar_t* failure,
                                const wchar_t* log_path, const wchar_t* error_text,
                                const wchar_t* command_line);
