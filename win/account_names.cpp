#include "win/account_names.h"

#include <wchar.h>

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
