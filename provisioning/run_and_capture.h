// Running a program and capturing what it writes, for the probes of a Java.
#pragma once
#include <windows.h>
#include <stddef.h>

constexpr int PROBE_COMMAND_CAPACITY = 4128;   // a 4096-unit path, quotes and " -version"
constexpr size_t PROBE_OUTPUT_CAPACITY = 2048; // captured output is cut at 2047 bytes

// Runs `command_line` without a window in the working folder, standard output
// and error into one pipe that is always drained. Returns the exit code, or -1
// when it did not start or did not end within `timeout_seconds` (it is then
// terminated). It runs in a job of its own, so it and whatever it started
// end when it is over or when the launcher ends. `output` (optional, `capacity` bytes) receives at
// most min(2047, capacity - 1) bytes of what it wrote, NUL-terminated.
long run_and_capture(const wchar_t* command_line, DWORD timeout_seconds, char* output,
                     size_t capacity);
