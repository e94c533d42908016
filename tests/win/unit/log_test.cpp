// The launcher log against real files: line form, rolling, pruning, a missing
// folder, the console echo, and two writers at once.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"
#include "win/console.h"
#include "win/entry.h"
#include "win/log.h"
#include "win/settings.h"
#include "win_base/error_text.h"

namespace {

constexpr uint64_t MIB = 1048576;

// The local time in `form`, where Y M D h m s stand for the four-digit year and
// the two-digit month, day, hour, minute and second.
std::string local_time_text(const char* form) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[64];
    snprintf(text, sizeof text, "%04u-%02u-%02u-%02u-%02u-%02u", now.wYear, now.wMonth, now.wDay,
             now.wHour, now.wMinute, now.wSecond);
    const char* fields = "YMDhms";
    std::string result;
    for (const char* c = form; *c; c++) {
        const char* field = strchr(fields, *c);
        if (!field) {
            result += *c;
            continue;
        }
        int index = (int)(field - fields);
        result += index == 0 ? std::string(text, 4) : std::string(text + 2 + 3 * index, 2);
    }
    return result;
}

std::wstring ascii_wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

class LogTest : public ::testing::Test {
  protected:
    void TearDown() override {
        if (launcher_log.handle != INVALID_HANDLE_VALUE) CloseHandle(launcher_log.handle);
        launcher_log.handle = INVALID_HANDLE_VALUE;
        launcher_log.on = false;
        launcher_log.console_echo = false;
        launcher_log.own_target = false;
    }

    void open(const std::wstring& name, uint64_t roll_limit, uint32_t keep) {
        set_log_target(folder.file(name).c_str(), roll_limit, keep);
        open_launcher_log();
    }

    void append(const std::string& bytes) { append_log_bytes(bytes.data(), bytes.size()); }

    // Rolled copies of `stem` + `extension` in the folder.
    std::vector<std::wstring> rolled(const std::wstring& stem, const std::wstring& extension) {
        std::vector<std::wstring> result;
        for (const std::wstring& name : folder.names()) {
            if (is_dated(name, stem, extension)) result.push_back(name);
        }
        return result;
    }

    static bool is_dated(const std::wstring& name, const std::wstring& stem,
                         const std::wstring& extension) {
        if (name.size() != stem.size() + 16 + extension.size() ||
            name.compare(0, stem.size(), stem))
            return false;
        if (name.compare(stem.size() + 16, std::wstring::npos, extension)) return false;
        for (size_t i = 0; i < 16; i++) {
            wchar_t c = name[stem.size() + i];
            if ((i == 0 || i == 9) ? c != L'-' : (c < L'0' || c > L'9')) return false;
        }
        return true;
    }

    TempFolder folder;
};

TEST_F(LogTest, LauncherLineForm) {
    open(L"wrapper.log", 0, 10);
    std::string before = local_time_text("Y-M-D h:m:s");
    log_line(L"Java started (pid %lu) by %ls", 42ul, L"Gr\u00fc\u00dfe");
    std::string after = local_time_text("Y-M-D h:m:s");
    std::string text = read_bytes(folder.file(L"wrapper.log"));
    std::string tail = " [launcher] Java started (pid 42) by Gr\xC3\xBC\xC3\x9F"
                       "e\r\n";
    ASSERT_EQ(LOG_STAMP_LENGTH + tail.size(), text.size()) << text;
    EXPECT_EQ(tail, text.substr(LOG_STAMP_LENGTH));
    std::string stamp = text.substr(0, LOG_STAMP_LENGTH);
    EXPECT_TRUE(before <= stamp && stamp <= after) << before << " " << stamp << " " << after;
}

TEST_F(LogTest, LongMessagesAreCutAndKeepTheLineEnd) {
    open(L"wrapper.log", 0, 10);
    std::wstring message(25000, L'm');
    log_line(L"%ls", message.c_str());
    std::string text = read_bytes(folder.file(L"wrapper.log"));
    EXPECT_EQ(" [launcher] " + std::string(LOG_MESSAGE_CAPACITY - 1, 'm') + "\r\n",
              text.substr(LOG_STAMP_LENGTH));
}

TEST_F(LogTest, NothingIsWrittenBeforeTheLogIsOpened) {
    set_log_target(folder.file(L"wrapper.log").c_str(), 0, 10);
    log_line(L"early");
    append("early\n");
    EXPECT_FALSE(file_exists(folder.file(L"wrapper.log")));
}

TEST_F(LogTest, OpenTakesPathAndLimitsFromTheSettings) {
    fill_program_paths(folder.file(L"launcher.exe").c_str());
    folder.write(L"launcher.conf", "log_file=settings.log\nlog_roll_size_mb=3\nlog_keep=4\n");
    load_settings();
    launcher_log.own_target = false;
    open_launcher_log();
    EXPECT_EQ(folder.file(L"settings.log"), launcher_log.path);
    EXPECT_EQ(3 * MIB, launcher_log.roll_limit);
    EXPECT_EQ(4u, launcher_log.keep);
    log_line(L"x");
    EXPECT_TRUE(file_exists(folder.file(L"settings.log")));
}

TEST_F(LogTest, RollsBeforeAnAppendWouldPassTheLimit) {
    folder.write(L"wrapper.log", std::string(1048000, 'a'));
    open(L"wrapper.log", MIB, 10);
    EXPECT_EQ(1048000u, launcher_log.size);
    append(std::string(576, 'b')); // exactly at the limit: no roll yet
    EXPECT_TRUE(rolled(L"wrapper", L".log").empty());
    std::wstring before = ascii_wide(local_time_text("wrapper-YMD-hms.log"));
    append(std::string(1000, 'c'));
    std::wstring after = ascii_wide(local_time_text("wrapper-YMD-hms.log"));
    std::vector<std::wstring> copies = rolled(L"wrapper", L".log");
    ASSERT_EQ(1u, copies.size());
    EXPECT_TRUE(before <= copies[0] && copies[0] <= after) << to_utf8(copies[0]);
    EXPECT_EQ(1048576u, read_bytes(folder.file(copies[0])).size());
    EXPECT_EQ(std::string(1000, 'c'), read_bytes(folder.file(L"wrapper.log")));
    EXPECT_EQ(1000u, launcher_log.size);
}

TEST_F(LogTest, AnAppendLargerThanTheLimitGoesWholeIntoAnEmptyLog) {
    open(L"wrapper.log", 1000, 10);
    append(std::string(5000, 'x'));
    EXPECT_EQ(5000u, read_bytes(folder.file(L"wrapper.log")).size());
    EXPECT_TRUE(rolled(L"wrapper", L".log").empty());
    append("y");
    EXPECT_EQ(1u, rolled(L"wrapper", L".log").size());
    EXPECT_EQ("y", read_bytes(folder.file(L"wrapper.log")));
}

TEST_F(LogTest, LimitZeroNeverRolls) {
    folder.write(L"wrapper.log", std::string(2 * MIB, 'a'));
    open(L"wrapper.log", 0, 10);
    append(std::string(MIB, 'b'));
    EXPECT_TRUE(rolled(L"wrapper", L".log").empty());
    EXPECT_EQ(3 * MIB, read_bytes(folder.file(L"wrapper.log")).size());
}

TEST_F(LogTest, PathWithoutExtensionRollsWithoutOne) {
    CreateDirectoryW(folder.file(L"logs.d").c_str(), nullptr);
    open(L"logs.d\\launcher", 10, 10);
    append(std::string(20, 'a'));
    append("b");
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(folder.file(L"logs.d\\*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, search);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    ASSERT_EQ(2u, names.size());
    int dated = 0;
    for (const std::wstring& name : names)
        dated += is_dated(name, L"launcher", L"");
    EXPECT_EQ(1, dated);
}

TEST_F(LogTest, PruningKeepsTheNewestDatedFilesOnly) {
    const wchar_t* dated[] = {L"wrapper-20240101-000000.log", L"wrapper-20250131-134506.log",
                              L"WRAPPER-20250131-134507.LOG", L"wrapper-20250201-090000.log",
                              L"wrapper-20251231-235959.log"};
    const wchar_t* never[] = {L"wrapper-2025.log",
                              L"wrapper-20250131-1345.log",
                              L"wrapper-2025013a-134507.log",
                              L"wrapper-20250131_134507.log",
                              L"wrapper-20250131-134507.txt",
                              L"other-20250131-134507.log",
                              L"wrapper-20250131-134507.log.bak"};
    struct Case {
        uint32_t keep;
        size_t kept; // the newest ones of `dated`
    } cases[] = {{2, 2}, {0, 0}, {5, 5}, {9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        for (const wchar_t* name : dated)
            folder.write(name, "old");
        for (const wchar_t* name : never)
            folder.write(name, "keep");
        open(L"wrapper.log", 0, c.keep);
        for (size_t i = 0; i < 5; i++)
            EXPECT_EQ(i >= 5 - c.kept, file_exists(folder.file(dated[i]))) << to_utf8(dated[i]);
        for (const wchar_t* name : never)
            EXPECT_TRUE(file_exists(folder.file(name))) << to_utf8(name);
        EXPECT_TRUE(file_exists(folder.file(L"wrapper.log")));
        CloseHandle(launcher_log.handle);
        launcher_log.handle = INVALID_HANDLE_VALUE;
    }
}

TEST_F(LogTest, RollingPrunesToo) {
    folder.write(L"wrapper-20240101-000000.log", "old");
    folder.write(L"wrapper-20240102-000000.log", "old");
    open(L"wrapper.log", 10, 1);
    EXPECT_EQ(1u, rolled(L"wrapper", L".log").size());
    append(std::string(20, 'a'));
    append("b");
    std::vector<std::wstring> copies = rolled(L"wrapper", L".log");
    ASSERT_EQ(1u, copies.size());
    EXPECT_NE(L"wrapper-20240102-000000.log", copies[0]); // the fresh copy is the newest
}

TEST_F(LogTest, MissingFolderIsReportedAndTheEchoGoesOn) {
    std::wstring path = folder.file(L"no such folder\\wrapper.log");
    std::wstring printed = folder.file(L"printed.txt");
    std::wstring echoed = folder.file(L"echoed.txt");
    result_file = CreateFileW(printed.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE echo = CreateFileW(echoed.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, echo);
    set_log_console_echo(true);
    set_log_target(path.c_str(), MIB, 10);
    open_launcher_log();
    log_line(L"still echoed");
    append("java output\n");
    SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
    CloseHandle(echo);
    CloseHandle(result_file);
    result_file = INVALID_HANDLE_VALUE;

    std::string expected = to_utf8(L"Can't open the log file " + path + L": " +
                                   system_error_text(ERROR_PATH_NOT_FOUND) + L"\r\n");
    std::string output = read_bytes(printed);
    EXPECT_EQ(expected, output);
    EXPECT_FALSE(file_exists(folder.file(L"no such folder")));
    std::string echo_text = read_bytes(echoed);
    EXPECT_NE(std::string::npos, echo_text.find(" [launcher] still echoed\r\njava output\n"))
        << echo_text;
}

TEST_F(LogTest, EchoRepeatsTheFileBytes) {
    std::wstring echoed = folder.file(L"echoed.txt");
    HANDLE echo = CreateFileW(echoed.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, echo);
    set_log_console_echo(true);
    open(L"wrapper.log", 0, 10);
    log_line(L"one");
    append("raw \xC3\xA4\r\n");
    log_line(L"two");
    SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
    CloseHandle(echo);
    EXPECT_EQ(read_bytes(folder.file(L"wrapper.log")), read_bytes(echoed));
}

// Java's output and launcher lines from two threads, echoed as in console
// mode: every line arrives whole, also while the log rolls under them, and the
// screen shows what the file holds in the same order.
TEST_F(LogTest, TwoWritersNeverSplitALine) {
    const std::string java_line = "java output line that is long enough to matter\r\n";
    struct Case {
        uint64_t roll_limit;
        bool all_lines_kept; // rolls within one second replace the earlier copy
    } cases[] = {{0, true}, {64 * 1024, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roll_limit);
        TempFolder own;
        std::wstring echoed = folder.file(L"echoed.txt");
        HANDLE echo = CreateFileW(echoed.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        HANDLE saved_output = GetStdHandle(STD_OUTPUT_HANDLE);
        SetStdHandle(STD_OUTPUT_HANDLE, echo);
        set_log_console_echo(true);
        set_log_target((own.path() + L"\\wrapper.log").c_str(), c.roll_limit, 1000);
        open_launcher_log();
        constexpr int LINES = 3000;
        std::thread launcher([] {
            for (int i = 0; i < LINES; i++)
                log_line(L"launcher line %d", i);
        });
        std::thread java([&] {
            for (int i = 0; i < LINES; i++)
                append_log_bytes(java_line.data(), java_line.size());
        });
        launcher.join();
        java.join();
        CloseHandle(launcher_log.handle);
        launcher_log.handle = INVALID_HANDLE_VALUE;
        set_log_console_echo(false);
        SetStdHandle(STD_OUTPUT_HANDLE, saved_output);
        CloseHandle(echo);

        // Counts the whole lines of `text`; fails on a line that is cut or mixed.
        auto count_lines = [&](const std::string& text, int* launcher_lines, int* java_lines) {
            size_t start = 0;
            while (start < text.size()) {
                size_t end = text.find("\r\n", start);
                ASSERT_NE(std::string::npos, end) << "cut line at the end";
                std::string line = text.substr(start, end + 2 - start);
                if (line == java_line) {
                    ++*java_lines;
                } else {
                    ASSERT_GT(line.size(), 19u) << line;
                    ASSERT_EQ(0u, line.compare(LOG_STAMP_LENGTH, 23, " [launcher] launcher li"))
                        << line;
                    ++*launcher_lines;
                }
                start = end + 2;
            }
        };
        int launcher_lines = 0, java_lines = 0;
        std::string file_text;
        for (const std::wstring& name : own.names()) {
            SCOPED_TRACE(to_utf8(name));
            file_text = read_bytes(own.file(name));
            count_lines(file_text, &launcher_lines, &java_lines);
        }
        if (c.all_lines_kept) {
            EXPECT_EQ(LINES, launcher_lines);
            EXPECT_EQ(LINES, java_lines);
        }

        std::string echo_text = read_bytes(echoed);
        int echoed_launcher_lines = 0, echoed_java_lines = 0;
        count_lines(echo_text, &echoed_launcher_lines, &echoed_java_lines);
        EXPECT_EQ(LINES, echoed_launcher_lines);
        EXPECT_EQ(LINES, echoed_java_lines);
        if (c.all_lines_kept) {
            EXPECT_TRUE(file_text == echo_text); // same order on the screen
        }
    }
}

} // namespace
