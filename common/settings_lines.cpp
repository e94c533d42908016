#include "common/settings_lines.h"

namespace {

bool is_trailing_blank(wchar_t c) {
    return c == L'\t' || c == L'\n' || c == L'\r' || c == L' ';
}
bool is_leading_blank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

// Trims [begin, end) and terminates it at its new end.
wchar_t* trim(wchar_t* begin, wchar_t* end) {
    while (end > begin && is_trailing_blank(end[-1]))
        end--;
    *end = 0;
    while (begin < end && is_leading_blank(*begin))
        begin++;
    return begin;
}

} // namespace

bool next_settings_line(wchar_t** cursor, SettingsEntry* entry) {
    wchar_t* line = *cursor;
    if (!line) return false;
    wchar_t* end = line;
    while (*end && *end != L'\n')
        end++;
    *cursor = *end ? end + 1 : nullptr;

    entry->key = nullptr;
    entry->value = nullptr;
    line = trim(line, end);
    if (!*line || *line == L'#') return true;
    wchar_t* equals = line;
    while (*equals && *equals != L'=')
        equals++;
    if (!*equals) return true;
    wchar_t* value_end = equals + 1;
    while (*value_end)
        value_end++;
    entry->key = trim(line, equals);
    entry->value = trim(equals + 1, value_end);
    return true;
}

bool parse_settings_number(const wchar_t* text, uint32_t* value) {
    if (!*text) return false;
    uint64_t number = 0;
    for (; *text; text++) {
        if (*text < L'0' || *text > L'9') return false;
        number = number * 10 + (uint64_t)(*text - L'0');
        if (number > 0xFFFFFFFFu) return false;
    }
    *value = (uint32_t)number;
    return true;
}
