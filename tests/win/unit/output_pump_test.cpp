// The pump on a real pipe into a real log file: what Java writes must land
// there unchanged, while the control and FIPS lines take effect.
#include "win/log.h"
#include "win/output_pump.h"
#include "win/settings.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

struct Writes {
    HANDLE writer;
    std::vector<std::string> pieces;
    DWORD pause_ms;
};

DWORD WINAPI write_pieces(void* context) {
    Writes* writes = static_cast<Writes*>(context);
    for (const std::string& piece : writes->pieces) {
        DWORD written = 0;
        WriteFile(writes->writer, piece.data(), static_cast<DWORD>(piece.size()), &written,
                  nullptr);
        if (writes->pause_ms) Sleep(writes->pause_ms);
    }
    CloseHandle(writes->writer);
    return 0;
}

// A Java stand-in: writes the pieces into a pipe that the pump drains.
class PumpTest : public testing::Test {
  protected:
    void SetUp() override {
        folder = scratch.path();
        log_path = folder + L"\\pump.log";
        open_log(0);
        InterlockedExchange(&current_stop_timeout, 65);
        fips_reason[0] = '\0';
    }

    void open_log(uint64_t roll_limit) {
        set_log_target(log_path.c_str(), roll_limit, 100);
        open_launcher_log();
    }

    void pump(const std::vector<std::string>& pieces, DWORD pause_ms = 0) {
        HANDLE reader, writer;
        ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
        Writes writes = {writer, pieces, pause_ms};
        HANDLE java = CreateThread(nullptr, 0, write_pieces, &writes, 0, nullptr);
        HANDLE pump_thread = CreateThread(nullptr, 0, output_pump, reader, 0, nullptr);
        WaitForSingleObject(java, INFINITE);
        ASSERT_EQ(WaitForSingleObject(pump_thread, 10000), WAIT_OBJECT_0);
        CloseHandle(java);
        CloseHandle(pump_thread);
        CloseHandle(reader);
    }

    std::string log() { return read_bytes(log_path); }

    TempFolder scratch;
    std::wstring folder, log_path;
};

TEST_F(PumpTest, OutputLandsByteForByte) {
    std::string all_bytes;
    for (int i = 0; i < 256; i++)
        all_bytes += static_cast<char>(i);
    std::string output = "first\r\n" + all_bytes + "\nsplit li" + std::string(20000, 'z') +
                         "ne\n\xEF\xBB\xBFno line end";
    pump({output.substr(0, 5), output.substr(5, 9000), output.substr(9005)});
    EXPECT_EQ(log(), output);
}

TEST_F(PumpTest, StopTimeoutLineTakesEffectOnceAndIsLogged) {
    pump({"MAVROFTP_LAUNCHER:stop_timeout_secs=120\r\n",
          "MAVROFTP_LAUNCHER:stop_timeout_secs=120\r\n"});
    EXPECT_EQ(current_stop_timeout, 120);
    std::string text = log();
    EXPECT_EQ(count_of(text, "[launcher] Java set the stop timeout to 120 seconds\r\n"), 1u);
    EXPECT_EQ(count_of(text, "MAVROFTP_LAUNCHER:stop_timeout_secs=120\r\n"), 2u);
}

TEST_F(PumpTest, UnusableStopTimeoutLinesChangeNothing) {
    std::string overlong = "MAVROFTP_LAUNCHER:stop_timeout_secs=30" + std::string(1500, ' ') + "\n";
    pump({"MAVROFTP_LAUNCHER:stop_timeout_secs=0\n", "MAVROFTP_LAUNCHER:stop_timeout_secs=-5\n",
          "MAVROFTP_LAUNCHER:stop_timeout_secs=ten\n", overlong,
          "  MAVROFTP_LAUNCHER:stop_timeout_secs=30\n", "MAVROFTP_LAUNCHER:stop_timeout_secs=30"});
    EXPECT_EQ(current_stop_timeout, 65);
    EXPECT_EQ(count_of(log(), "[launcher]"), 0u);
}

TEST_F(PumpTest, LaterFipsLineIsKeptAndLongOnesAreCut) {
    pump({"FIPS mode can not start: first\r\n", "FIPS mode can not start: second\r\nother\n"});
    EXPECT_STREQ(fips_reason, "FIPS mode can not start: second");

    std::string long_line = "FIPS mode can not start" + std::string(1500 - 23, 'q');
    pump({long_line + "\n"});
    EXPECT_EQ(std::string(fips_reason), long_line.substr(0, 1023));
}

DWORD WINAPI log_launcher_lines(void*) {
    for (int i = 0; i < 300; i++)
        log_line(L"launcher line %d of the test", i);
    return 0;
}

TEST_F(PumpTest, LauncherLinesAreNeverSplitByJavaOutput) {
    std::string output;
    for (int i = 0; i < 4000; i++)
        output += "java " + std::to_string(i) + std::string(50, '.') + "\n";
    std::vector<std::string> pieces;
    for (size_t at = 0; at < output.size(); at += 3001)
        pieces.push_back(output.substr(at, 3001));
    HANDLE launcher = CreateThread(nullptr, 0, log_launcher_lines, nullptr, 0, nullptr);
    pump(pieces);
    WaitForSingleObject(launcher, INFINITE);
    CloseHandle(launcher);

    // Cut every launcher line out whole: what remains is Java's output as written.
    std::string text = log();
    size_t lines = 0;
    for (size_t at = text.find("[launcher]"); at != std::string::npos;
         at = text.find("[launcher]")) {
        ASSERT_GE(at, 20u);
        size_t end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        std::string message = text.substr(at + 11, end - at - 11);
        EXPECT_EQ(message.rfind("launcher line ", 0), 0u) << message;
        EXPECT_EQ(message.substr(message.size() - 12), " of the test") << message;
        text.erase(at - 20, end + 2 - (at - 20));
        lines++;
    }
    EXPECT_EQ(lines, 300u);
    EXPECT_EQ(text, output);
}

TEST_F(PumpTest, LogRollsWhileJavaWrites) {
    open_log(100000);
    std::string output;
    for (int i = 0; i < 5000; i++)
        output += "line " + std::to_string(i) + std::string(40, '-') + "\n";
    output.resize(250000);
    std::vector<std::string> pieces;
    for (size_t at = 0; at < output.size(); at += 50000)
        pieces.push_back(output.substr(at, 50000));
    // Rolled names carry the time to the second: keep the rolls seconds apart.
    pump(pieces, 1100);

    std::vector<std::wstring> rolled;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\pump-*.log").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do
        rolled.push_back(found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    std::sort(rolled.begin(), rolled.end());
    ASSERT_GE(rolled.size(), 2u);
    std::string joined;
    for (const std::wstring& name : rolled) {
        std::string part = read_bytes(folder + L"\\" + name);
        EXPECT_LE(part.size(), 100000u);
        joined += part;
    }
    joined += log();
    EXPECT_EQ(joined, output);
}

} // namespace
