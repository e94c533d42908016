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

TEST(ServiceAccountKind, AccountsWithoutAPasswordAreKnownByName) {
    struct Case {
        const wchar_t* account;
        AccountKind kind;
    } cases[] = {
        {L"NT SERVICE\\Mft", AccountKind::virtual_account},
        {L"nt service\\Mft", AccountKind::virtual_account},
        {L"NT SERVICE\\", AccountKind::password},
        {L"NT AUTHORITY\\LocalService", AccountKind::local_service},
        {L"NT AUTHORITY\\Local Service", AccountKind::local_service},
        {L"nt authority\\localservice", AccountKind::local_service},
        {L"NT AUTHORITY\\NetworkService", AccountKind::network_service},
        {L"NT AUTHORITY\\Network Service", AccountKind::network_service},
        {L"NT AUTHORITY\\SYSTEM", AccountKind::password},
        {L"CORP\\mft-gmsa$", AccountKind::managed},
        {L"CORP\\$", AccountKind::password},
        {L".\\local$", AccountKind::password},
        {L"\\name$", AccountKind::password},
        {L"name$@corp.example", AccountKind::password},
        {L"CORP\\alice", AccountKind::password},
        {L".\\alice", AccountKind::password},
        {L".\\LocalService", AccountKind::password},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.account)));
        EXPECT_EQ(static_cast<int>(c.kind), static_cast<int>(service_account_kind(c.account)));
    }
}

TEST(PasswordFileRefusal, OneLineOfAtMost1KiBWithoutZeroBytes) {
    struct Case {
        std::string bytes;
        bool refused;
    } cases[] = {
        {"secret", false},
        {"secret\r\n", false},
        {"secret\n\n\r\n", false},
        {"", false},
        {"\r\n", false},
        {std::string(1024, 'a'), false},
        {std::string(1022, 'a') + "\r\n", false},
        {std::string(1025, 'a'), true},
        {std::string(1023, 'a') + "\r\n", true},
        {"one\ntwo", true},
        {"one\rtwo\r\n", true},
        {"\nsecret", true},
        {std::string("a\0b", 3), true},
        {std::string("secret\0", 7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes.substr(0, 40)));
        EXPECT_EQ(c.refused, password_file_refusal(c.bytes.data(), c.bytes.size()) != nullptr);
    }
}
