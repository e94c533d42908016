// Bounded wide-text helpers: every copy and append cuts at the capacity
// (terminator included) and always leaves the text terminated.
#pragma once
#include <stdarg.h>
#include <stddef.h>

// Copies `source` into `target` of `capacity` units; returns the length written.
size_t copy_text(wchar_t* target, size_t capacity, const wchar_t* source);

// Appends as much of `source` as fits; returns the new length.
size_t append_text(wchar_t* target, size_t capacity, const wchar_t* source);

// The full stop that ends a sentence after `text`: "." unless the text ends
// in one already, as most system error texts do ("Sharing violation.").
const wchar_t* sentence_stop(const wchar_t* text);

// printf-style formatting into `target`; over-long output is cut.
void format_text(wchar_t* target, size_t capacity, const wchar_t* format, va_list arguments);

// The same with the arguments given; over-long output is cut.
void print_text(wchar_t* target, size_t capacity, const wchar_t* format, ...);

// The same into an array, which gives its own capacity.
template <size_t N> void print_text(wchar_t (&target)[N], const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    format_text(target, N, format, arguments);
    va_end(arguments);
}

// Appends one argument, always quoted, by CommandLineToArgvW's rules, to a
// command line in `buffer` of `capacity` units (terminator included). What
// does not fit is cut; false then, true when the whole argument went in.
bool append_quoted_argument(wchar_t* buffer, size_t capacity, const wchar_t* argument);
