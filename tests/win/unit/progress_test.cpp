// The download stage's arithmetic and pacing, and that the server profile's
// progress calls leave everything as it was.
#include <gtest/gtest.h>

#include <limits.h>

#include "win/progress.h"

namespace {

constexpr uint64_t MIB = 1048576;

TEST(DownloadPercent, ReceivedTimesHundredOverExpected) {
    struct Case {
        uint64_t received, expected;
        int percent;
    } cases[] = {
        {0, 10 * MIB, 0},
        {3 * MIB, 10 * MIB, 30},
        {10 * MIB - 1, 10 * MIB, 99}, // rounded down
        {10 * MIB, 10 * MIB, 100},
        {15 * MIB, 10 * MIB, 150}, // more than announced: over 100
        {5 * MIB, 0, -1},          // no Content-Length: no bar
        {0, 0, -1},
        {UINT64_C(1) << 40, 1, INT_MAX}, // never wraps to an empty bar
    };
    for (const Case& c : cases)
        EXPECT_EQ(download_percent(c.received, c.expected), c.percent)
            << c.received << " of " << c.expected;
}

TEST(DownloadProgressDue, FirstPassThenEveryHundredFiftyMilliseconds) {
    DownloadProgress progress = {};
    EXPECT_TRUE(download_progress_due(&progress, 5));
    progress.updated = true;
    progress.last_ms = 1000;
    EXPECT_FALSE(download_progress_due(&progress, 1000));
    EXPECT_FALSE(download_progress_due(&progress, 1150)); // more than 150 ms, not 150
    EXPECT_TRUE(download_progress_due(&progress, 1151));
}

// The application profile's test runs beside this one in the same Wine
// session, so only a window of this process counts.
bool own_progress_window_exists() {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"MavroJavaDownload", nullptr); w;
         w = FindWindowExW(nullptr, w, L"MavroJavaDownload", nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == GetCurrentProcessId()) return true;
    }
    return false;
}

TEST(ServerProfileProgress, ShowsAndPumpsNothing) {
    show_asking_progress();
    show_progress(40, L"text %d", 1);
    DownloadProgress progress = {};
    download_progress_step(&progress, true, 3 * MIB, 10 * MIB);
    show_unpacking_progress("jdk-21");
    EXPECT_EQ(progress_state.window, nullptr);
    EXPECT_STREQ(progress_state.text, L"");
    EXPECT_EQ(progress_state.percent, -1);
    EXPECT_FALSE(progress.updated);
    EXPECT_FALSE(own_progress_window_exists());
    close_progress();
}

} // namespace
