// How provisioning reports a failure: the last-failure text that the
// application start shows, and the log.
#pragma once
#include <windows.h>

constexpr int FAILURE_TEXT_CAPACITY = 1024;

// Formats the message (printf-style wide format) into the last-failure text,
// cut to fit, and logs the same text as one launcher line.
void report_provisioning_failure(const wchar_t* format, ...);

// Empties the last-failure text; every preparation of a Java start begins so.
void clear_provisioning_failure();

// The last failure reported since the text was cleared; empty when none.
const wchar_t* last_provisioning_failure();
