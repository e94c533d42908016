// Text written into a bounded buffer that goes on counting past its end, the
// way snprintf does. The shared writers fill one: Windows hands them its fixed
// buffers, macOS sizes a std::string from a counting pass (bounded_text_string.h),
// so that both get the same bytes from one writer and the Windows programs
// link no std::string code.
#pragma once

#include <cstddef>
#include <string_view>

struct BoundedText {
    char* data;      // NUL-terminated whenever capacity > 0; may be null when it is 0
    size_t capacity; // bytes of data, the terminator's included
    size_t nbytes;   // length of the whole text, also of what did not fit
};

// An empty text in data; capacity 0 only counts.
BoundedText bounded_text(char* data, size_t capacity);

// Appends what fits (at most capacity - 1 bytes in all) and counts the rest.
void text_put(BoundedText* out, std::string_view text);

// Appends the value in decimal, a '-' first when it is negative.
void text_put_int(BoundedText* out, int value);

// The bytes data holds: nbytes, or capacity - 1 when the text was cut.
size_t text_held(const BoundedText& out);
