// The parts that run osascript, open and xattr, driven directly inside the
// test bed, where those are recording doubles: the relaunch after App
// Translocation (which Linux never reaches by itself) and the download notice.
#include "mac/bundle.h"
#include "mac/dialogs.h"
#include "mac/files.h"
#include "../unit/temp_tree.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct Bed : ::testing::Test {
    TempTree tree;
    std::string doubles;
    void SetUp() override {
        doubles = tree.folder("doubles");
        setenv("MAC_DOUBLES", doubles.c_str(), 1);
        unsetenv("MAVROTEST_LAUNCHER_QUIET");
    }
    void plan(const std::string& tool, const std::string& json) {
        tree.file("doubles/" + tool + ".json", json);
    }
    std::string calls(const std::string& tool) {
        std::string text;
        read_whole_file(doubles + "/" + tool + ".calls", text);
        return text;
    }
};

} // namespace

TEST_F(Bed, RelaunchOpensTheOriginalApp) {
    // With the jar beside it the whole folder is freed, else the app alone.
    for (bool jar : {true, false}) {
        TempTree place;
        std::string bundle = place.folder("orig/MavroTest.app");
        if (jar) place.file("orig/MavroTest.jar");
        std::string freed = jar ? place.path("orig") : bundle;
        setenv("MAC_DOUBLES", place.folder("doubles").c_str(), 1);
        EXPECT_EXIT(relaunch_untranslocated_app(bundle, {"-d", "a b"}),
                    ::testing::ExitedWithCode(0), "");
        std::string text;
        read_whole_file(place.path("doubles/xattr.calls"), text);
        EXPECT_EQ(text, "[\"-dr\", \"com.apple.quarantine\", \"" + freed + "\"]\n");
        read_whole_file(place.path("doubles/open.calls"), text);
        EXPECT_EQ(text, "[\"-n\", \"" + bundle + "\", \"--args\", \"-d\", \"a b\"]\n");
    }
}

TEST_F(Bed, RelaunchFailureIsReportedUnderTheOriginalFolder) {
    std::string folder = tree.folder("orig");
    plan("open", "{\"*\": {\"rc\": 1}}");
    setenv("MAVROTEST_LAUNCHER_QUIET", "1", 1);
    EXPECT_EXIT(relaunch_untranslocated_app(folder + "/MavroTest.app", {}),
                ::testing::ExitedWithCode(1),
                "^MavroTest cannot start: Cannot open .*MavroTest.app\\.\n$");
    std::string log;
    ASSERT_TRUE(read_whole_file(folder + "/logs/mavrotest_launcher.log", log));
    EXPECT_EQ(log, "Cannot open " + folder + "/MavroTest.app.\n");
}

TEST_F(Bed, AlertWithoutDownloadOpensNothing) {
    plan("osascript", "{\"*\": {\"stdout\": \"button returned:Download Java\\n\"}}");
    EXPECT_EXIT(fail_cannot_start("", "M \"q\""), ::testing::ExitedWithCode(1), "");
    EXPECT_EQ(calls("osascript"), "[\"-e\", \"activate\", \"-e\", \"display alert \\\"MavroTest "
                                  "cannot start\\\" message \\\"M \\\\\\\"q\\\\\\\"\\\" as "
                                  "critical\"]\n");
    EXPECT_EQ(calls("open"), "");
}

TEST_F(Bed, FailingOsascriptStillExitsWithTheCode) {
    plan("osascript", "{\"*\": {\"rc\": 1, \"stdout\": \"Download Java\"}}");
    EXPECT_EXIT(fail_needs_java("", "N"), ::testing::ExitedWithCode(1),
                "^MavroTest needs Java 21\\+: N\n$");
    // The double printed the button's name; the report opens the page on
    // that text alone, as osascript's status is not part of the rule.
    EXPECT_EQ(calls("open"), "[\"https://adoptium.net/temurin/releases/"
                             "?os=mac&arch=aarch64&package=jdk&version=25\"]\n");
}

TEST_F(Bed, ProgressNoticeShownAndKilled) {
    plan("osascript", "{\"*\": {\"sleep\": 600}}");
    ProgressDialog dialog = show_progress_dialog();
    ASSERT_GT(dialog.pid, 0);
    pid_t pid = dialog.pid;
    for (int i = 0; i < 500 && calls("osascript").empty(); ++i)
        usleep(10000);
    close_progress_dialog(dialog);
    EXPECT_EQ(dialog.pid, -1);
    EXPECT_EQ(kill(pid, 0), -1); // killed and reaped
    close_progress_dialog(dialog);
    EXPECT_EQ(calls("osascript"),
              "[\"-e\", \"activate\", \"-e\", \"display dialog \\\"MavroTest needs Java 21 "
              "or later, and this Mac has none.\\n\\nDownloading Eclipse Temurin's Java from "
              "adoptium.net (about 50 MB). MavroTest opens when it is done.\\\" with title "
              "\\\"MavroTest\\\" buttons {\\\"Hide\\\"} default button \\\"Hide\\\" giving up "
              "after 900\"]\n");
    setenv("MAVROTEST_LAUNCHER_QUIET", "script", 1);
    EXPECT_EQ(show_progress_dialog().pid, -1);
}
