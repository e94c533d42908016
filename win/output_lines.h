// Cutting Java's output into lines and recognising the two lines the launcher
// acts on. Works on raw bytes: the output is never decoded.
#pragma once
#include <windows.h>
#include <stddef.h>

#include "common/restart_policy.h"

constexpr size_t JAVA_LINE_CAPACITY = 1024; // 1023 bytes of a line and a terminator

constexpr char CONTROL_LINE_PREFIX[] = "MAVROFTP_LAUNCHER:";
constexpr char STOP_TIMEOUT_LINE_PREFIX[] = "MAVROFTP_LAUNCHER:stop_timeout_secs=";

// The line being collected; it carries over from one read to the next.
struct JavaOutputLine {
    char text[JAVA_LINE_CAPACITY]; // terminated once the line is complete
    size_t length;
    bool overflow; // the line had more than 1023 bytes; the rest was dropped
};

void clear_java_line(JavaOutputLine* line);

// Takes bytes into `line` up to and including the first LF. Returns how many
// bytes it consumed and sets `*complete` when an LF ended the line (the text
// is then terminated). CR bytes are skipped.
size_t take_java_line_bytes(JavaOutputLine* line, const char* bytes, size_t count, bool* complete);

// The number of a stop-timeout control line, read as atol reads it; 0 when
// the line is not one (callers act only on numbers above 0).
LONG stop_timeout_from_line(const char* line);

bool is_fips_line(const char* line);
