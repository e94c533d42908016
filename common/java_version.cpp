#include "common/java_version.h"

#include <limits.h>
#include <string.h>

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// What atoi skips before a number.
bool is_c_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A number as atoi reads it from pos.
int64_t leading_number(std::string_view text, size_t pos) {
    while (pos < text.size() && is_c_space(text[pos]))
        ++pos;
    bool negative = pos < text.size() && text[pos] == '-';
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
    int64_t value = 0;
    for (; pos < text.size() && is_digit(text[pos]); ++pos)
        if (value <= INT_MAX) value = value * 10 + (text[pos] - '0');
    if (negative) value = -value;
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value;
}

// The next run of digits from *pos as an unsigned 32-bit number; false when
// there is none or it is larger.
bool next_digit_run(std::string_view text, size_t* pos, int64_t* value) {
    while (*pos < text.size() && !is_digit(text[*pos]))
        ++*pos;
    if (*pos == text.size()) return false;
    *value = 0;
    bool fits = true;
    for (; *pos < text.size() && is_digit(text[*pos]); ++*pos) {
        *value = *value * 10 + (text[*pos] - '0');
        if (*value > 0xFFFFFFFF) fits = false, *value = 0;
    }
    return fits;
}

} // namespace

int64_t feature_version_of(std::string_view text, VersionText form) {
    if (form == VersionText::digit_runs) {
        size_t pos = 0;
        int64_t number = 0;
        if (!next_digit_run(text, &pos, &number)) return 0;
        if (number != 1) return number;
        return next_digit_run(text, &pos, &number) ? number : 0;
    }
    size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '"'))
        ++start;
    int64_t number = leading_number(text, start);
    if (number != 1) return number;
    size_t stop = text.find('.', start);
    return stop == std::string_view::npos ? 0 : leading_number(text, stop + 1);
}

int feature_version_from_text(const char* text) {
    return static_cast<int>(
        feature_version_of(std::string_view(text, strlen(text)), VersionText::leading_number));
}

const char* find_version_in_probe_output(const char* output) {
    const char* hit = strstr(output, "version \"");
    return hit ? hit + 8 : nullptr;
}
