// Key=value text as the Java policy, the own-Java markers and a JDK's
// `release` file hold it: LF-separated lines of raw bytes, no unquoting.
#pragma once
#include <stddef.h>

// Looks `key` up in the NUL-terminated `text`. A line carries the key when it
// begins with the key's exact bytes followed directly by '='; trailing CR and
// space bytes of a line do not belong to it; the last such line wins. On a hit
// `value` (capacity bytes, capacity >= 1) holds the value cut to capacity - 1
// bytes and the result is true; otherwise `value` is left alone.
bool find_key_value(const char* text, const char* key, char* value, size_t capacity);
