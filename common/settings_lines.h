// The line rules of the settings file, on UTF-16 text held in wchar_t units
// (wide characters are wider on other systems; the rules only look at ASCII).
// No quoting, no escapes: a '#' after a value, quotes and further '=' belong
// to the value.
#pragma once
#include <stddef.h>
#include <stdint.h>

struct SettingsEntry {
    wchar_t* key;   // null when the line holds no setting
    wchar_t* value; // trimmed, terminated in place
};

// Takes the line at *cursor (lines end at LF; the text ends at its
// terminator), trims it, skips it when blank, a comment ('#' first) or
// without '=', and otherwise splits it at the first '=' into a trimmed key
// and value. Advances *cursor past the line. Returns false when no line is
// left. The text is changed in place.
bool next_settings_line(wchar_t** cursor, SettingsEntry* entry);

// A base-10 unsigned 32-bit number written as digits alone. A sign, blanks,
// other characters, an empty text or a value beyond 32 bits are refused.
bool parse_settings_number(const wchar_t* text, uint32_t* value);
