#include "win/account_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(ServiceAccountName, BareNamesBecomeLocalAccounts) {
    struct Case {
        const wchar_t* typed;
        const wchar_t* account;
        const wchar_t* looked_up;
    } cases[] = {
        {L"alice", L".\\alice", L"alice"},
        {L".\\alice", L".\\alice", L"alice"},
        {L"CORP\\alice", L"CORP\\alice", L"CORP\\alice"},
        {L"NT AUTHORITY\\NetworkService", L"NT AUTHORITY\\NetworkService",
         L"NT AUTHORITY\\NetworkService"},
        {L"alice@corp.example", L"alice@corp.example", L"alice@corp.example"},
        {L".alice", L".\\.alice", L".alice"},
    };
    for (const Case& c : cases) {
        wchar_t account[ACCOUNT_CAPACITY];
        service_account_name(c.typed, account);
        EXPECT_STREQ(account, c.account);
        EXPECT_STREQ(account_lookup_name(account), c.looked_up);
    }
}

TEST(ServiceAccountName, OverlongNameIsCut) {
    std::wstring typed(600, L'a');
    wchar_t account[ACCOUNT_CAPACITY];
    service_account_name(typed.c_str(), account);
    EXPECT_EQ(std::wstring(account), L".\\" + std::wstring(509, L'a'));
}

TEST(PasswordLineEnd, OnlyTrailingCrAndLfGo) {
    struct Case {
        const wchar_t* text;
        const wchar_t* password;
    } cases[] = {
        {L"secret\r\n", L"secret"},
        {L"secret\n\r\n", L"secret"},
        {L"secret  \r\n", L"secret  "},
        {L" sec\rret ", L" sec\rret "},
        {L"\r\n", L""},
        {L"", L""},
    };
    for (const Case& c : cases) {
        wchar_t text[64];
        wcscpy(text, c.text);
        strip_line_end(text);
        EXPECT_STREQ(text, c.password);
    }
}
