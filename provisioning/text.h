// Bounded wide-text helpers: every copy and append cuts at the capacity
// (terminator included) and always leaves the text terminated.
#pragma once
#include <stdarg.h>
#include <stddef.h>

// Copies `source` into `target` of `capacity` units; returns the length written.
size_t copy_text(wchar_t* target, size_t capacity, const wchar_t* source);

// Appends as much of `source` as fits; returns the new length.
size_t append_text(wchar_t* target, size_t capacity, const wchar_t* source);

// printf-style formatting into `target`; over-long output is cut.
void format_text(wchar_t* target, size_t capacity, const wchar_t* format, va_list arguments);
