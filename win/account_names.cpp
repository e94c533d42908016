#include "win/account_names.h"

#include <wchar.h>

namespace {

bool starts_with_ignoring_case(const wchar_t* text, const wchar_t* start) {
    return _wcsnicmp(text, start, wcslen(start)) == 0;
}

bool is_one_of(const wchar_t* text, const wchar_t* const* names, size_t count) {
    for (size_t i = 0; i < count; i++) {
        if (_wcsicmp(text, names[i]) == 0) return true;
    }
    return false;
}

} // namespace

void service_account_name(const wchar_t* typed, wchar_t* account) {
    bool qualified = wcschr(typed, L'\\') != nullptr || wcschr(typed, L'@') != nullptr;
    size_t length = 0;
    if (!qualified) {
        account[length++] = L'.';
        account[length++] = L'\\';
    }
    for (; *typed != L'\0' && length < ACCOUNT_CAPACITY - 1; typed++)
        account[length++] = *typed;
    account[length] = L'\0';
}

const wchar_t* account_lookup_name(const wchar_t* account) {
    if (account[0] == L'.' && account[1] == L'\\') return account + 2;
    return account;
}

void strip_line_end(wchar_t* text) {
    size_t length = wcslen(text);
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n')) {
        text[--length] = L'\0';
    }
}

AccountKind service_account_kind(const wchar_t* account) {
    // The service manager takes both spellings of the two built-in accounts.
    static const wchar_t* const local_service[] = {L"NT AUTHORITY\\LocalService",
                                                   L"NT AUTHORITY\\Local Service"};
    static const wchar_t* const network_service[] = {L"NT AUTHORITY\\NetworkService",
                                                     L"NT AUTHORITY\\Network Service"};
    if (is_one_of(account, local_service, 2)) return AccountKind::local_service;
    if (is_one_of(account, network_service, 2)) return AccountKind::network_service;
    const wchar_t* virtual_prefix = L"NT SERVICE\\";
    if (starts_with_ignoring_case(account, virtual_prefix) && account[wcslen(virtual_prefix)])
        return AccountKind::virtual_account;
    // A computer-style name ending in $, with a domain: a local account or one
    // of the local computer (.\) cannot be group-managed.
    const wchar_t* backslash = wcschr(account, L'\\');
    size_t length = wcslen(account);
    if (backslash && backslash != account && !starts_with_ignoring_case(account, L".\\") &&
        length > static_cast<size_t>(backslash - account) + 2 && account[length - 1] == L'$' &&
        !wcschr(backslash + 1, L'\\'))
        return AccountKind::managed;
    return AccountKind::password;
}

const wchar_t* password_file_refusal(const char* bytes, size_t count) {
    if (count > PASSWORD_FILE_LIMIT)
        return L"it is larger than 1024 bytes, longer than any password";
    size_t end = count;
    while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n'))
        end--;
    for (size_t i = 0; i < end; i++) {
        if (bytes[i] == '\r' || bytes[i] == '\n') return L"it holds more than one line";
        if (bytes[i] == '\0') return L"it holds a zero byte: it is no text";
    }
    return nullptr;
}
