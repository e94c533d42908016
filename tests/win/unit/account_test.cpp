#include <windows.h>

#include "win/account.h"
#include "win/account_names.h"
#include "win/account_sid.h"
#include "win/entry.h"
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

#include "temp_folder.h"

namespace {

std::wstring temp_file(const std::string& bytes) {
    wchar_t folder[MAX_PATH], path[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    GetTempFileNameW(folder, L"pwd", 0, path);
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string contents(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    std::string bytes(4 << 20, '\0');
    DWORD read = 0;
    ReadFile(file, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

} // namespace

TEST(PasswordFile, ReadDecodedAndDeleted) {
    struct Case {
        std::string bytes;
        std::wstring password;
    } cases[] = {
        {"secret\r\n", L"secret"},
        {"  blanks  \r\n\r\n", L"  blanks  "},
        {"no line end", L"no line end"},
        {"p\xC3\xA4ss\xE2\x82\xAC\n", L"p\u00E4ss\u20AC"},
        // A byte order mark is no marker here: it is part of the password.
        {"\xEF\xBB\xBFsecret", L"\uFEFFsecret"},
        {"", L""},
        {std::string(511, 'a') + "\r\n", std::wstring(511, L'a')},
        // 1,024 bytes of three-byte characters: 341 characters and a line end.
        {[] {
             std::string s;
             for (int i = 0; i < 341; i++)
                 s += "\xE2\x82\xAC";
             return s + "\n";
         }(),
         std::wstring(341, L'\u20AC')},
    };
    for (const Case& c : cases) {
        std::wstring path = temp_file(c.bytes);
        wchar_t password[PASSWORD_CAPACITY];
        ASSERT_TRUE(read_password_file(path.c_str(), password));
        EXPECT_EQ(std::wstring(password), c.password);
        EXPECT_FALSE(exists(path));
    }
}

// What cannot be a password is refused, and the file is left exactly as it
// was: the command may have been given the wrong file.
TEST(PasswordFile, WhatCannotBeAPasswordIsRefusedAndKept) {
    const std::string binary = [] {
        std::string s(3 << 20, '\0');
        for (size_t i = 0; i < s.size(); i++)
            s[i] = static_cast<char>(i * 7);
        return s;
    }();
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"one byte over 1 KiB", std::string(1025, 'a')},
        {"a 3 MB binary", binary},
        {"two lines", "secret\r\nsecond\r\n"},
        {"a bare CR inside", "sec\rret"},
        {"a settings file's lines", "service_name=Mft\njar=app.jar\n"},
        {"a zero byte", std::string("sec\0ret", 7)},
        {"not UTF-8", "caf\xE9"},
        {"512 characters", std::string(512, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::wstring path = temp_file(c.bytes);
        wchar_t password[PASSWORD_CAPACITY] = L"unchanged";
        EXPECT_FALSE(read_password_file(path.c_str(), password));
        EXPECT_STREQ(L"unchanged", password);
        EXPECT_EQ(c.bytes, contents(path));
        DeleteFileW(path.c_str());
    }
}

// The settings file is known by what it is, not by how its path is spelled.
TEST(PasswordFile, TheSettingsFileIsRefusedUnderAnySpelling) {
    TempFolder folder;
    folder.write(L"service_launcher.conf", "secret\n");
    CreateDirectoryW(folder.file(L"sub").c_str(), nullptr);
    std::wstring executable = folder.file(L"service_launcher.exe");
    fill_program_paths(executable.c_str());
    for (const std::wstring& given :
         {folder.file(L"service_launcher.conf"), folder.file(L"sub\\..\\SERVICE_LAUNCHER.CONF")}) {
        wchar_t password[PASSWORD_CAPACITY] = L"unchanged";
        EXPECT_FALSE(read_password_file(given.c_str(), password));
        EXPECT_STREQ(L"unchanged", password);
        EXPECT_EQ("secret\n", contents(folder.file(L"service_launcher.conf")));
    }
    // Another file in the same folder is a password file as any other.
    folder.write(L"password.txt", "secret\n");
    wchar_t password[PASSWORD_CAPACITY];
    EXPECT_TRUE(read_password_file(folder.file(L"password.txt").c_str(), password));
    EXPECT_STREQ(L"secret", password);
    RemoveDirectoryW(folder.file(L"sub").c_str());
}

TEST(PasswordFile, UnopenedFileStaysAndFails) {
    wchar_t password[PASSWORD_CAPACITY] = L"unchanged";
    EXPECT_FALSE(read_password_file(L"Z:\\no\\such\\folder\\password.txt", password));

    // Held by a writer that allows no sharing: it cannot be opened, so it stays.
    std::wstring path = temp_file("secret");
    HANDLE holder = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(read_password_file(path.c_str(), password));
    CloseHandle(holder);
    EXPECT_TRUE(exists(path));
    DeleteFileW(path.c_str());
}

TEST(AccountSid, BuiltInAndVirtualAccountsNeedNoLookUp) {
    struct Case {
        const wchar_t* account;
        AccountKind kind;
        const wchar_t* sid;
    } cases[] = {
        {L"NT AUTHORITY\\LocalService", AccountKind::local_service, L"S-1-5-19"},
        {L"NT AUTHORITY\\NetworkService", AccountKind::network_service, L"S-1-5-20"},
        // The well-known SID of TrustedInstaller is its virtual account's, in
        // any case of the name.
        {L"NT SERVICE\\TrustedInstaller", AccountKind::virtual_account,
         L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"},
        {L"NT SERVICE\\trustedinstaller", AccountKind::virtual_account,
         L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"},
        {L"LocalSystem", AccountKind::password, L"S-1-5-18"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.account)));
        BYTE sid[SECURITY_MAX_SID_SIZE];
        ASSERT_TRUE(account_sid(c.account, c.kind, sid));
        wchar_t* text = nullptr;
        ASSERT_TRUE(ConvertSidToStringSidW(sid, &text));
        EXPECT_STREQ(c.sid, text);
        LocalFree(text);
    }
}
