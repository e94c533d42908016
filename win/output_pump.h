// The thread that drains Java's output pipe into the launcher log and acts on
// Java's control line and FIPS line while doing so.
#pragma once
#include <windows.h>

#include "win/output_lines.h"

constexpr DWORD PUMP_CHUNK_BYTES = 65536;

// The last line of Java's output that began with the FIPS text, terminated;
// empty when there was none. Read by the supervisor only after the pump ended.
extern char fips_reason[JAVA_LINE_CAPACITY];

// Thread procedure; `output_reader` is the pipe's read end (not closed here).
// Returns 0 once the pipe is drained or the read is cancelled.
DWORD WINAPI output_pump(void* output_reader);

// Acts on one complete line of Java's output.
void handle_java_line(const JavaOutputLine* line);
