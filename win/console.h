// User-facing output and the small text helpers the whole launcher uses.
#pragma once
#include <windows.h>
#include <stddef.h>

#include "provisioning/error_text.h"

// Valid only when --result-file was given; every console_print line goes there too.
extern HANDLE result_file;

// One line of user-facing output (printf-style wide format), CR LF appended.
void console_print(const wchar_t* format, ...);

// Appends one argument, always quoted, by CommandLineToArgvW's rules, to a
// command line in `buffer` of `capacity` units (terminator included). What
// does not fit is cut; false then, true when the whole argument went in.
bool append_quoted_argument(wchar_t* buffer, size_t capacity, const wchar_t* argument);
