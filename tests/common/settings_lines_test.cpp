// The settings file's line rules on their own, natively (and under the
// sanitizers): trimming, comments, the first '=' and the number form.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/settings_lines.h"

namespace {

using Pairs = std::vector<std::pair<std::wstring, std::wstring>>;

Pairs entries(std::wstring text) {
    Pairs result;
    SettingsEntry entry;
    for (wchar_t* cursor = &text[0]; next_settings_line(&cursor, &entry);) {
        if (entry.key) result.emplace_back(entry.key, entry.value);
    }
    return result;
}

TEST(SettingsLines, SplitTrimAndSkip) {
    struct Case {
        const wchar_t* text;
        Pairs expected;
    } cases[] = {
        {L"", {}},
        {L"a=1", {{L"a", L"1"}}},
        {L"a=1\nb=2\n", {{L"a", L"1"}, {L"b", L"2"}}},
        {L"a=1\r\nb=2\r\n", {{L"a", L"1"}, {L"b", L"2"}}},
        {L" \t Key \t= \t value with  blanks \t\r\n", {{L"Key", L"value with  blanks"}}},
        {L"# a=1\n  # b=2\nc=3", {{L"c", L"3"}}},
        {L"x=a # b", {{L"x", L"a # b"}}},
        {L"p=-Dfoo=bar -Xss2m", {{L"p", L"-Dfoo=bar -Xss2m"}}},
        {L"q=\"quoted\"", {{L"q", L"\"quoted\""}}},
        {L"empty=\nspaces=   \n", {{L"empty", L""}, {L"spaces", L""}}},
        {L"no equals\n\n\r\n\t\n", {}},
        {L"=value", {{L"", L"value"}}},
        {L"a\r=\r1\r", {{L"a", L"\r1"}}}, // a leading CR stays: only blanks go there
        {L"a=1\rb=2", {{L"a", L"1\rb=2"}}},
        {L"\u00e4=\u00fc", {{L"\u00e4", L"\u00fc"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(c.expected, entries(c.text));
    }
}

TEST(SettingsLines, CursorVisitsEveryLineOnce) {
    std::wstring text = L"a=1\n#c\n\nb=2";
    int lines = 0;
    SettingsEntry entry;
    for (wchar_t* cursor = &text[0]; next_settings_line(&cursor, &entry);)
        lines++;
    EXPECT_EQ(4, lines);
}

TEST(SettingsLines, Numbers) {
    struct Case {
        const wchar_t* text;
        bool accepted;
        uint32_t value;
    } cases[] = {
        {L"0", true, 0},
        {L"65", true, 65},
        {L"007", true, 7},
        {L"4294967295", true, 4294967295u},
        {L"4294967296", false, 0},
        {L"99999999999999999999", false, 0},
        {L"", false, 0},
        {L"3x", false, 0},
        {L"+5", false, 0},
        {L"-1", false, 0},
        {L" 5", false, 0},
        {L"5 ", false, 0},
        {L"0x10", false, 0},
        {L"\u0661", false, 0}, // an Arabic-Indic digit is not a digit here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        uint32_t value = 12345;
        EXPECT_EQ(c.accepted, parse_settings_number(c.text, &value));
        EXPECT_EQ(c.accepted ? c.value : 12345u, value);
    }
}

} // namespace
