// User-facing output.
#pragma once
#include <windows.h>
#include <stddef.h>

// Valid only when --result-file was given; every console_print line goes there too.
extern HANDLE result_file;

// One line of user-facing output (printf-style wide format), CR LF appended.
void console_print(const wchar_t* format, ...);
