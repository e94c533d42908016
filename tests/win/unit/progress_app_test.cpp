// The application profile's progress state: the text cut to its buffer, the
// percent, and the download stage's pacing. Runs with or without a display;
// without one the window cannot be made and the texts are formatted anyway.
#include <gtest/gtest.h>

#include <string>

#include "win/progress.h"

namespace {

constexpr uint64_t MIB = 1048576;
const std::wstring FIRST = L"MavroTest needs Java 21 or later, and this computer has none.\n\n";
const std::wstring DOWNLOADING = FIRST + L"Downloading Eclipse Temurin's Java from adoptium.net: ";

class ProgressApp : public ::testing::Test {
  protected:
    void TearDown() override {
        close_progress();
        EXPECT_EQ(progress_state.window, nullptr);
    }
};

TEST_F(ProgressApp, StageTextsAndPercents) {
    show_asking_progress();
    EXPECT_EQ(progress_state.text,
              FIRST + L"Asking adoptium.net for Eclipse Temurin's newest Java...");
    EXPECT_EQ(progress_state.percent, -1);
    show_unpacking_progress("jdk-21.0.5+11");
    EXPECT_EQ(progress_state.text, FIRST + L"Unpacking Eclipse Temurin jdk-21.0.5+11...");
    EXPECT_EQ(progress_state.percent, 100);
    show_checking_progress("jdk-21.0.5+11");
    EXPECT_EQ(progress_state.text, FIRST + L"Checking Eclipse Temurin jdk-21.0.5+11...");
    EXPECT_EQ(progress_state.percent, 100);
}

TEST_F(ProgressApp, OverlongTextIsCutToTheBuffer) {
    std::wstring long_text(PROGRESS_TEXT_CAPACITY + 50, L'x');
    show_progress(7, L"%ls", long_text.c_str());
    EXPECT_EQ(std::wstring(progress_state.text), long_text.substr(0, PROGRESS_TEXT_CAPACITY - 1));
    EXPECT_EQ(progress_state.percent, 7);
}

TEST_F(ProgressApp, DownloadUpdatesAtOnceThenAfterTheInterval) {
    DownloadProgress progress = {};
    download_progress_step(&progress, true, 3 * MIB + 10, 10 * MIB);
    EXPECT_EQ(progress_state.text, DOWNLOADING + L"3 of 10 MB");
    EXPECT_EQ(progress_state.percent, 30);

    download_progress_step(&progress, true, 4 * MIB, 10 * MIB); // too soon: only pumps
    EXPECT_EQ(progress_state.text, DOWNLOADING + L"3 of 10 MB");

    progress.last_ms -= PROGRESS_UPDATE_MS + 1;
    download_progress_step(&progress, true, 4 * MIB, 0);
    EXPECT_EQ(progress_state.text, DOWNLOADING + L"4 MB");
    EXPECT_EQ(progress_state.percent, -1);
}

TEST_F(ProgressApp, MemoryAnswersNeverShowTheDownloadStage) {
    show_asking_progress();
    DownloadProgress progress = {};
    download_progress_step(&progress, false, 2 * MIB, 2 * MIB);
    EXPECT_FALSE(progress.updated);
    EXPECT_EQ(progress_state.percent, -1);
    EXPECT_EQ(progress_state.text,
              FIRST + L"Asking adoptium.net for Eclipse Temurin's newest Java...");
}

} // namespace
