#include <windows.h>

#include "win/account.h"
#include "win/account_names.h"

#include <gtest/gtest.h>

#include <string>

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
        {std::string(2000, 'a'), std::wstring(PASSWORD_CAPACITY - 1, L'a')},
    };
    for (const Case& c : cases) {
        std::wstring path = temp_file(c.bytes);
        wchar_t password[PASSWORD_CAPACITY];
        ASSERT_TRUE(read_password_file(path.c_str(), password));
        EXPECT_EQ(std::wstring(password), c.password);
        EXPECT_FALSE(exists(path));
    }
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
