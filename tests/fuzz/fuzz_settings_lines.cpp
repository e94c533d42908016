// The settings file's line rules on any text: every pair of input bytes is one
// UTF-16 unit, as the Windows launcher holds the file after conversion.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/settings_lines.h"

namespace {

bool blank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<wchar_t> text;
    size_t line_ends = 0;
    for (size_t i = 0; i + 1 < size; i += 2) {
        wchar_t unit = (wchar_t)(data[i] | (data[i + 1] << 8));
        if (unit == 0) break;
        line_ends += unit == L'\n';
        text.push_back(unit);
    }
    text.push_back(0);
    const wchar_t* begin = text.data();
    const wchar_t* end = begin + text.size();

    size_t lines = 0;
    SettingsEntry entry;
    for (wchar_t* cursor = text.data(); next_settings_line(&cursor, &entry);) {
        if (++lines > line_ends + 1) abort();
        if (cursor && (cursor <= begin || cursor >= end)) abort();
        if (!entry.key) continue;
        if (entry.key < begin || entry.value < begin || entry.key >= end || entry.value >= end)
            abort();
        for (const wchar_t* c = entry.key; *c; c++) {
            if (*c == L'=' || *c == L'\n') abort();
        }
        if (*entry.key == L'#' || blank(*entry.key) || blank(*entry.value)) abort();
        for (const wchar_t* c = entry.value; *c; c++) {
            if (*c == L'\n') abort();
            if (!c[1] && (blank(*c) || *c == L'\r')) abort();
        }
        uint32_t number = 0;
        if (parse_settings_number(entry.value, &number)) {
            uint64_t check = 0;
            for (const wchar_t* c = entry.value; *c; c++)
                check = check * 10 + (uint64_t)(*c - L'0');
            if (check != number) abort();
        }
    }
    return 0;
}
