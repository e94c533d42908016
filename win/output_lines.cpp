#include "win/output_lines.h"

#include <string.h>

static bool starts_with(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

void clear_java_line(JavaOutputLine* line) {
    line->text[0] = '\0';
    line->length = 0;
    line->overflow = false;
}

size_t take_java_line_bytes(JavaOutputLine* line, const char* bytes, size_t count, bool* complete) {
    *complete = false;
    for (size_t i = 0; i < count; i++) {
        char byte = bytes[i];
        if (byte == '\n') {
            line->text[line->length] = '\0';
            *complete = true;
            return i + 1;
        }
        if (byte == '\r') continue;
        if (line->length < JAVA_LINE_CAPACITY - 1) {
            line->text[line->length++] = byte;
        } else {
            line->overflow = true;
        }
    }
    return count;
}

LONG stop_timeout_from_line(const char* line) {
    if (!starts_with(line, STOP_TIMEOUT_LINE_PREFIX)) return 0;
    const char* p = line + strlen(STOP_TIMEOUT_LINE_PREFIX);
    // atol's reading: white space, an optional sign, digits up to the first
    // other byte. Saturates instead of overflowing.
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; p++) {
        if (value < 0x7fffffffLL) value = value * 10 + (*p - '0');
    }
    if (value > 0x7fffffffLL) value = 0x7fffffffLL;
    return static_cast<LONG>(negative ? -value : value);
}

bool is_fips_line(const char* line) {
    return starts_with(line, FIPS_LINE_PREFIX);
}
