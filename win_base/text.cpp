#include "win_base/text.h"

#include <stdio.h>
#include <wchar.h>

size_t copy_text(wchar_t* target, size_t capacity, const wchar_t* source) {
    if (capacity == 0) return 0;
    target[0] = 0;
    return append_text(target, capacity, source);
}

size_t append_text(wchar_t* target, size_t capacity, const wchar_t* source) {
    if (capacity == 0) return 0;
    size_t length = wcsnlen(target, capacity - 1);
    while (*source && length + 1 < capacity)
        target[length++] = *source++;
    target[length] = 0;
    return length;
}

void print_text(wchar_t* target, size_t capacity, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    format_text(target, capacity, format, arguments);
    va_end(arguments);
}

void format_text(wchar_t* target, size_t capacity, const wchar_t* format, va_list arguments) {
    if (capacity == 0) return;
    // The run-time's _vsnwprintf fills the buffer and leaves it unterminated
    // when the text is longer; the last unit is kept for the terminator.
    int written = _vsnwprintf(target, capacity - 1, format, arguments);
    if (written < 0 || (size_t)written >= capacity - 1)
        target[capacity - 1] = 0;
    else
        target[written] = 0;
}

bool append_quoted_argument(wchar_t* buffer, size_t capacity, const wchar_t* argument) {
    if (capacity == 0) return false;
    size_t length = wcsnlen(buffer, capacity - 1);
    bool whole = true;
    if (length > 0) {
        if (length + 2 <= capacity)
            buffer[length++] = L' ';
        else
            whole = false;
    }
    if (length + 2 <= capacity)
        buffer[length++] = L'"';
    else
        whole = false;

    // Room for the copied text; the rest is kept for the closing quote.
    size_t limit = capacity > 4 ? capacity - 4 : 0;
    const wchar_t* next = argument;
    while (*next) {
        size_t backslashes = 0;
        while (next[backslashes] == L'\\')
            backslashes++;
        wchar_t after = next[backslashes];
        // A run of backslashes and what follows it are copied as one unit, so
        // that a cut never leaves an odd run in front of the closing quote.
        size_t unit;
        size_t written_backslashes;
        if (after == L'"') {
            written_backslashes = 2 * backslashes + 1;
            unit = written_backslashes + 1;
        } else if (after == 0) {
            written_backslashes = 2 * backslashes;
            unit = written_backslashes;
        } else {
            written_backslashes = backslashes;
            unit = backslashes + 1;
        }
        if (length + unit > limit) {
            whole = false;
            break;
        }
        for (size_t i = 0; i < written_backslashes; i++)
            buffer[length++] = L'\\';
        if (after == 0) break;
        buffer[length++] = after;
        next += backslashes + 1;
    }

    if (length + 2 <= capacity)
        buffer[length++] = L'"';
    else
        whole = false;
    buffer[length] = 0;
    return whole;
}

const wchar_t* sentence_stop(const wchar_t* text) {
    size_t length = wcslen(text);
    return length > 0 && text[length - 1] == L'.' ? L"" : L".";
}
