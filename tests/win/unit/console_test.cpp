// Console output helpers: quoting checked against the real CommandLineToArgvW,
// error texts, and console_print's copy in the result file.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>
#include <wchar.h>

#include "temp_folder.h"
#include "win/console.h"
#include "win_base/error_text.h"
#include "win_base/text.h"

namespace {

const wchar_t* hard_arguments[] = {
    L"plain",
    L"two words",
    L"",
    L"C:\\dir\\",
    L"C:\\dir\\\\",
    L"C:\\Program Files\\App\\",
    L"a\"b",
    L"\"",
    L"\"\"",
    L"\\\"",
    L"a\\\\\"b",
    L"a\\\\\\\"b",
    L"\\\\server\\share",
    L"\\",
    L"ends with quote\"",
    L"tab\there",
    L"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600",
    L"-Dx=\"a b\"\\",
};

std::vector<std::wstring> split(const std::wstring& line) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> result;
    for (int i = 0; words && i < count; i++)
        result.push_back(words[i]);
    LocalFree(words);
    return result;
}

TEST(QuotedArgument, RoundTripsThroughTheSystemSplitter) {
    for (const wchar_t* argument : hard_arguments) {
        SCOPED_TRACE(to_utf8(argument));
        wchar_t line[256] = L"prog";
        EXPECT_TRUE(append_quoted_argument(line, 256, argument));
        std::vector<std::wstring> words = split(line);
        ASSERT_EQ(2u, words.size()) << to_utf8(line);
        EXPECT_EQ(argument, words[1]);
    }
}

TEST(QuotedArgument, ManyArgumentsInOneLine) {
    wchar_t line[4096] = L"";
    append_quoted_argument(line, 4096, L"C:\\prog.exe");
    for (const wchar_t* argument : hard_arguments)
        append_quoted_argument(line, 4096, argument);
    std::vector<std::wstring> words = split(line);
    ASSERT_EQ(1 + sizeof hard_arguments / sizeof *hard_arguments, words.size());
    for (size_t i = 0; i < sizeof hard_arguments / sizeof *hard_arguments; i++)
        EXPECT_EQ(hard_arguments[i], words[i + 1]);
}

TEST(QuotedArgument, ExactForms) {
    struct Case {
        const wchar_t* start;
        const wchar_t* argument;
        const wchar_t* expected;
    } cases[] = {
        {L"", L"C:\\dir\\", L"\"C:\\dir\\\\\""},
        {L"", L"a\"b", L"\"a\\\"b\""},
        {L"", L"", L"\"\""},
        {L"", L"abc", L"\"abc\""},
        {L"x", L"a\\\\b", L"x \"a\\\\b\""},
        {L"x", L"\\\\\"", L"x \"\\\\\\\\\\\"\""},
    };
    for (const Case& c : cases) {
        wchar_t line[64];
        wcscpy(line, c.start);
        append_quoted_argument(line, 64, c.argument);
        EXPECT_STREQ(c.expected, line);
    }
}

// A cut argument stays one argument, a prefix of the original, and never
// takes the closing quote for part of itself.
TEST(QuotedArgument, CutsAtTheCapacity) {
    const wchar_t* arguments[] = {L"abcdefghijklmnop", L"a\\\\\\\\\\\\\\\\b", L"\\\\\\\\\\\\\\\\",
                                  L"x\\\\\"y\\\\\"z", L"\"\"\"\"\"\"\"\""};
    for (const wchar_t* argument : arguments) {
        for (size_t capacity = 1; capacity < 40; capacity++) {
            SCOPED_TRACE(testing::Message() << to_utf8(argument) << " capacity " << capacity);
            std::vector<wchar_t> line(capacity + 8, L'#');
            wcscpy(line.data(), capacity >= 5 ? L"prog" : L"");
            bool whole = append_quoted_argument(line.data(), capacity, argument);
            std::wstring text = line.data();
            ASSERT_LT(text.size(), capacity);
            EXPECT_EQ(L'#', line[capacity]); // nothing written past the capacity
            if (capacity < 5) continue;
            std::vector<std::wstring> words = split(text);
            ASSERT_LE(words.size(), 2u) << to_utf8(text);
            if (words.size() == 2) {
                EXPECT_EQ(0u, std::wstring(argument).find(words[1])) << to_utf8(text);
            }
            // Whole exactly when the argument came through uncut.
            EXPECT_EQ(whole, words.size() == 2 && words[1] == argument) << to_utf8(text);
        }
    }

    wchar_t line[32768] = L"";
    std::wstring long_argument(40000, L'v');
    EXPECT_FALSE(append_quoted_argument(line, 32768, long_argument.c_str()));
    EXPECT_EQ(32766u - 1, wcslen(line)); // opening quote, 32763 characters, closing quote
}

// Output longer than the array is cut and stays terminated; output that just
// fits is whole.
TEST(PrintText, CutsAtTheArraysCapacity) {
    wchar_t text[8];
    wmemset(text, L'x', 8);
    print_text(text, L"%ls-%d", L"abcdef", 42);
    EXPECT_STREQ(text, L"abcdef-");
    print_text(text, L"%d", 1234567);
    EXPECT_STREQ(text, L"1234567");
    wchar_t wide[16];
    print_text(wide, 4, L"%ls", L"longer");
    EXPECT_STREQ(wide, L"lon");
}

TEST(SystemErrorText, HasNoTrailingBlanks) {
    std::wstring text = system_error_text(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(L"unknown error", text);
    wchar_t last = text.back();
    EXPECT_TRUE(last != L'\r' && last != L'\n' && last != L' ') << to_utf8(text);
}

TEST(SystemErrorText, UnknownCodes) {
    EXPECT_STREQ(L"unknown error", system_error_text(0x20001234)); // customer bit: no system text
    EXPECT_STREQ(L"unknown error", system_error_text(12001));      // WinHTTP's, but obsolete
}

// No message table under Wine knows WinHTTP's codes or Winsock's; each one a
// download can meet still names its cause.
TEST(SystemErrorText, NetworkErrorsNameTheirCause) {
    struct Case {
        DWORD code;
        const wchar_t* cause;
    } cases[] = {
        {12002, L"timed out"},
        {12004, L"internal error"},
        {12005, L"URL is not valid"},
        {12006, L"scheme other than"},
        {12007, L"name cannot be resolved"},
        {12015, L"login attempt failed"},
        {12017, L"canceled"},
        {12029, L"connection to the server failed"},
        {12030, L"reset or terminated"},
        {12037, L"validity period"},
        {12038, L"does not match the server name"},
        {12044, L"client authentication"},
        {12045, L"root certificate that is not trusted"},
        {12057, L"revocation server was offline"},
        {12150, L"header cannot be located"},
        {12152, L"response cannot be parsed"},
        {12156, L"redirection failed"},
        {12157, L"secure channel"},
        {12167, L"auto-configuration file cannot be downloaded"},
        {12169, L"certificate is invalid"},
        {12170, L"revoked"},
        {12175, L"errors were found in the certificate"},
        {12179, L"not valid for the requested usage"},
        {12181, L"more headers"},
        {12182, L"size limit"},
        {12183, L"chunked encoding"},
        {12184, L"internal WinHTTP size limit"},
        {10054, L"reset"},
        {10060, L"timed out"},
        {10061, L"refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::wstring text = system_error_text(c.code);
        EXPECT_NE(std::wstring::npos, text.find(c.cause)) << to_utf8(text);
        EXPECT_EQ(L'.', text.back()) << to_utf8(text);
    }
}

class ConsolePrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        result_file = CreateFileW(path().c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, result_file);
    }
    std::string printed() {
        CloseHandle(result_file);
        result_file = INVALID_HANDLE_VALUE;
        return read_bytes(path());
    }
    std::wstring path() { return folder.file(L"result.txt"); }
    TempFolder folder;
};

TEST_F(ConsolePrintTest, LinesReachTheResultFileAsUtf8) {
    console_print(L"Service %ls is %ls (%lu).", L"M\u00fc", L"running", 42ul);
    console_print(L"");
    console_print(L"%I64u", 1ull << 40);
    EXPECT_EQ("Service M\xC3\xBC is running (42).\r\n\r\n1099511627776\r\n", printed());
}

TEST_F(ConsolePrintTest, LongLinesAreCut) {
    std::wstring long_text(3000, L'x');
    console_print(L"%ls", long_text.c_str());
    EXPECT_EQ(std::string(2045, 'x') + "\r\n", printed());
}

TEST_F(ConsolePrintTest, LineTooLongInUtf8IsDropped) {
    std::wstring wide(1500, L'\u65e5'); // three bytes each in UTF-8
    console_print(L"%ls", wide.c_str());
    console_print(L"after");
    EXPECT_EQ("after\r\n", printed());
}

// The UTF-8 form, CR LF included, may fill the 4096-byte buffer exactly.
TEST_F(ConsolePrintTest, Utf8BufferBoundary) {
    struct Case {
        size_t ascii; // one byte each, after 1364 three-byte characters
        bool written;
    } cases[] = {{2, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ascii);
        if (result_file == INVALID_HANDLE_VALUE) SetUp(); // printed() closed it
        std::wstring text = std::wstring(1364, L'\u65e5') + std::wstring(c.ascii, L'a');
        console_print(L"%ls", text.c_str());
        std::string expected = c.written ? to_utf8(text) + "\r\n" : "";
        EXPECT_TRUE(expected == printed());
        if (c.written) {
            EXPECT_EQ(4096u, expected.size());
        }
    }
}

} // namespace
