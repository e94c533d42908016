#include "common/search_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> absolute_entries(const wchar_t* value) {
    std::vector<std::wstring> entries;
    const wchar_t* start = nullptr;
    size_t length = 0;
    for (const wchar_t* cursor = value; next_absolute_path_entry(&cursor, &start, &length);)
        entries.emplace_back(start, length);
    return entries;
}

TEST(SearchPath, OnlyFoldersThatNameTheirDriveOrServerAreAbsolute) {
    struct Case {
        const wchar_t* path;
        bool absolute;
    };
    const Case cases[] = {
        {L"C:\\Java\\bin", true},
        {L"c:/java/bin", true},
        {L"C:\\", true},
        {L"\\\\server\\share", true},
        {L"//server/share", true},
        {L"\\\\?\\C:\\Java", true},
        {L"C:", false},
        {L"C:bin", false},
        {L"\\Java\\bin", false},
        {L"\\\\\\x", false},
        {L".", false},
        {L"..\\current", false},
        {L"bin", false},
        {L"", false},
        {L"\"C:\\Program Files\\x\"", false},
        {L"1:\\x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.absolute, is_absolute_windows_path(c.path, std::wcslen(c.path)))
            << std::string(c.path, c.path + std::wcslen(c.path));
    }
}

TEST(SearchPath, RelativeAndEmptyEntriesArePassedOver) {
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\a", L"D:\\b\\", L"\\\\s\\share"}),
              absolute_entries(L".;;C:\\a;..\\current;;D:\\b\\;bin;\\\\s\\share;"));
    EXPECT_EQ((std::vector<std::wstring>{}), absolute_entries(L""));
    EXPECT_EQ((std::vector<std::wstring>{}), absolute_entries(L";.;;"));
    EXPECT_EQ((std::vector<std::wstring>{L"C:\\only"}), absolute_entries(L"C:\\only"));
}

} // namespace
