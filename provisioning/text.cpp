#include "provisioning/text.h"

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
