#include "win/service_options.h"

#include <wchar.h>

#include "win_base/text.h"

namespace {

const wchar_t* const START_WORDS[] = {L"auto", L"delayed", L"manual", L"disabled"};

bool is_blank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

} // namespace

bool parse_start_type(const wchar_t* word, ServiceStartKind* kind) {
    for (int i = 0; i < 4; i++) {
        if (_wcsicmp(word, START_WORDS[i]) == 0) {
            *kind = static_cast<ServiceStartKind>(i);
            return true;
        }
    }
    return false;
}

DWORD service_start_type(ServiceStartKind kind) {
    switch (kind) {
    case SERVICE_START_MANUAL:
        return SERVICE_DEMAND_START;
    case SERVICE_START_DISABLED:
        return SERVICE_DISABLED;
    default:
        return SERVICE_AUTO_START;
    }
}

const wchar_t* installed_start_word(DWORD start_type, bool delayed) {
    switch (start_type) {
    case SERVICE_AUTO_START:
        return delayed ? L"delayed" : L"auto";
    case SERVICE_DEMAND_START:
        return L"manual";
    case SERVICE_DISABLED:
        return L"disabled";
    case SERVICE_BOOT_START:
        return L"boot";
    case SERVICE_SYSTEM_START:
        return L"system";
    default:
        return L"unknown";
    }
}

bool parse_dependencies(const wchar_t* value, wchar_t* list, size_t capacity) {
    size_t used = 0;
    list[0] = 0;
    if (capacity < 2) return false;
    const wchar_t* cursor = value;
    while (is_blank(*cursor))
        cursor++;
    if (*cursor == 0) {
        list[1] = 0;
        return true;
    }
    for (;;) {
        const wchar_t* end = wcschr(cursor, L'/');
        if (end == nullptr) end = cursor + wcslen(cursor);
        const wchar_t* start = cursor;
        const wchar_t* stop = end;
        while (start < stop && is_blank(*start))
            start++;
        while (stop > start && is_blank(stop[-1]))
            stop--;
        size_t length = (size_t)(stop - start);
        bool bad =
            length == 0 || length > SERVICE_NAME_LIMIT || wmemchr(start, L'\\', length) != nullptr;
        // The name, its terminator and the list's last terminator.
        if (bad || used + length + 2 > capacity) {
            list[0] = 0;
            list[1] = 0;
            return false;
        }
        wmemcpy(list + used, start, length);
        used += length;
        list[used++] = 0;
        if (*end == 0) break;
        cursor = end + 1;
    }
    list[used] = 0;
    return true;
}

void dependencies_text(const wchar_t* list, wchar_t* text, size_t capacity) {
    text[0] = 0;
    for (const wchar_t* name = list; *name; name += wcslen(name) + 1) {
        if (name != list) append_text(text, capacity, L"/");
        append_text(text, capacity, name);
    }
}
