#include "common/key_value_text.h"

#include <string.h>

bool find_key_value(const char* text, const char* key, char* value, size_t capacity) {
    const size_t key_length = strlen(key);
    bool found = false;
    const char* line = text;
    while (*line) {
        const char* end = strchr(line, '\n');
        const char* next = end ? end + 1 : line + strlen(line);
        if (!end) end = next;
        while (end > line && (end[-1] == '\r' || end[-1] == ' '))
            --end;
        const size_t line_length = static_cast<size_t>(end - line);
        if (key_length > 0 && line_length > key_length && memcmp(line, key, key_length) == 0 &&
            line[key_length] == '=') {
            size_t n = line_length - key_length - 1;
            if (n > capacity - 1) n = capacity - 1;
            memcpy(value, line + key_length + 1, n);
            value[n] = '\0';
            found = true;
        }
        line = next;
    }
    return found;
}
