// Java's environment block: the launcher's own with the env lines set or
// removed, names compared as Windows compares them (ignoring case).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "win/java_environment.h"

namespace {

// A block or a table from entries joined with '|'.
std::wstring block_of(const std::wstring& joined) {
    std::wstring block;
    size_t start = 0;
    while (!joined.empty() && start <= joined.size()) {
        size_t end = joined.find(L'|', start);
        if (end == std::wstring::npos) end = joined.size();
        block += joined.substr(start, end - start);
        block += L'\0';
        start = end + 1;
    }
    block += L'\0';
    if (joined.empty()) block += L'\0';
    return block;
}

std::wstring joined_of(const wchar_t* block) {
    std::wstring text;
    for (const wchar_t* entry = block; *entry; entry += wcslen(entry) + 1)
        text += (text.empty() ? L"" : L"|") + std::wstring(entry);
    return text;
}

TEST(JavaEnvironment, SettingsSetAndRemoveVariables) {
    struct Case {
        const char* name;
        const wchar_t* inherited;
        const wchar_t* java_env;
        const wchar_t* expected; // null: no block, Java inherits
    } cases[] = {
        {"no env lines", L"=C:=C:\\x|PATH=C:\\w|TEMP=C:\\t", L"", nullptr},
        {"added", L"PATH=C:\\w", L"APP=1", L"PATH=C:\\w|APP=1"},
        {"replaced, any case", L"Path=C:\\w|TEMP=C:\\t", L"PATH=D:\\j", L"TEMP=C:\\t|PATH=D:\\j"},
        {"removed", L"PATH=C:\\w|TEMP=C:\\t", L"temp=", L"PATH=C:\\w"},
        {"removing what is not there", L"PATH=C:\\w", L"NONE=", L"PATH=C:\\w"},
        // A name is the whole text up to '=': TEMP does not touch TEMPDIR.
        {"a longer name is another", L"TEMPDIR=x|TEMP=y", L"TEMP=z", L"TEMPDIR=x|TEMP=z"},
        // The drive folders of the hidden "=C:" entries stay.
        {"drive entries stay", L"=C:=C:\\x|A=1", L"A=", L"=C:=C:\\x"},
        {"everything removed", L"A=1", L"A=", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::wstring inherited = block_of(c.inherited);
        std::wstring java_env = block_of(c.java_env);
        wchar_t* block = make_environment_block(inherited.c_str(), java_env.c_str());
        if (c.expected == nullptr) {
            EXPECT_EQ(nullptr, block);
            continue;
        }
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(std::wstring(c.expected), joined_of(block));
        // The block ends in two terminators even when it holds nothing.
        size_t units = 0;
        while (block[units] || block[units + 1])
            units++;
        EXPECT_EQ(0, block[units + 1]);
        free(block);
    }
}

} // namespace
