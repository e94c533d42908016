#include "win/env_table.h"

#include <wchar.h>

namespace {

// Removes the entry of `name` from the table; the units left before the
// table's last terminator.
size_t remove_entry(wchar_t* table, const wchar_t* name, size_t name_length) {
    wchar_t* entry = table;
    while (*entry) {
        size_t length = wcslen(entry) + 1;
        if (_wcsnicmp(entry, name, name_length) == 0 && entry[name_length] == L'=') {
            wchar_t* next = entry + length;
            wchar_t* end = next;
            while (*end)
                end += wcslen(end) + 1;
            wmemmove(entry, next, (size_t)(end - next) + 1);
        } else {
            entry += length;
        }
    }
    return (size_t)(entry - table);
}

} // namespace

bool is_kept_variable(const wchar_t* name) {
    return _wcsicmp(name, L"SystemRoot") == 0 || _wcsicmp(name, L"windir") == 0 ||
           _wcsnicmp(name, L"MAVROFTP_LAUNCHER", 17) == 0;
}

EnvLineResult put_env_line(wchar_t* table, size_t capacity, const wchar_t* name,
                           const wchar_t* value) {
    size_t name_length = wcslen(name);
    size_t value_length = wcslen(value);
    if (name_length == 0 || wcschr(name, L'=') != nullptr) return ENV_LINE_BAD_NAME;
    if (name_length > ENV_NAME_LIMIT) return ENV_LINE_NAME_TOO_LONG;
    if (is_kept_variable(name)) return ENV_LINE_KEPT;
    if (value_length > ENV_VALUE_LIMIT) return ENV_LINE_VALUE_TOO_LONG;
    size_t used = remove_entry(table, name, name_length);
    // The entry, its terminator and the table's last terminator.
    if (used + name_length + 1 + value_length + 2 > capacity) return ENV_LINE_TABLE_FULL;
    wchar_t* at = table + used;
    wmemcpy(at, name, name_length);
    at[name_length] = L'=';
    wmemcpy(at + name_length + 1, value, value_length);
    at[name_length + 1 + value_length] = 0;
    at[name_length + 2 + value_length] = 0;
    return ENV_LINE_PUT;
}
