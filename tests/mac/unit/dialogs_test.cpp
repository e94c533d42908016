#include "mac/dialogs.h"

#include "mac/files.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

TEST(AppleScript, Escaping) {
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"a\\x", "a\\\\x"},
        {"say \"hi\"", "say \\\"hi\\\""},
        // The backslash that escapes a quote is not doubled again.
        {"\\\"", "\\\\\\\""},
        {"two\nlines\ttab", "two\nlines\ttab"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(escape_applescript_text(c.text), c.escaped) << c.text;
}

TEST(AppleScript, AlertWithAndWithoutDownload) {
    EXPECT_EQ(build_alert_script("T \"q\"", "line1\nC:\\x", false),
              "display alert \"T \\\"q\\\"\" message \"line1\nC:\\\\x\" as critical");
    EXPECT_EQ(build_alert_script("T", "M", true),
              "display alert \"T\" message \"M\" as critical buttons {\"OK\", \"Download "
              "Java\"} default button \"Download Java\"");
    EXPECT_EQ(download_java_page(),
              "https://adoptium.net/temurin/releases/?os=mac&arch=aarch64&package=jdk&version=25");
}

TEST(QuietMode, ByVariable) {
    unsetenv("MAVROTEST_LAUNCHER_QUIET");
    EXPECT_EQ(quiet_mode(), QuietMode::absent);
    struct Case {
        const char* value;
        QuietMode mode;
    } cases[] = {
        {"script", QuietMode::script}, {"1", QuietMode::silent},       {"", QuietMode::silent},
        {"Script", QuietMode::silent}, {"script ", QuietMode::silent}, {"\xFF", QuietMode::silent},
    };
    for (const Case& c : cases) {
        setenv("MAVROTEST_LAUNCHER_QUIET", c.value, 1);
        EXPECT_EQ(quiet_mode(), c.mode) << c.value;
    }
    unsetenv("MAVROTEST_LAUNCHER_QUIET");
}

TEST(LauncherLog, CreatesFoldersAndAppends) {
    TempTree tree;
    std::string app = tree.path("deep/app");
    append_log_message(app, "first");
    append_log_message(app, "second\nline");
    std::string text;
    ASSERT_TRUE(read_whole_file(app + "/logs/mavrotest_launcher.log", text));
    EXPECT_EQ(text, "first\nsecond\nline\n");
    // A log that cannot be written is silent and leaves what stands there.
    tree.file("blocked/logs", "a file where the folder should be");
    append_log_message(tree.path("blocked"), "dropped");
    ASSERT_TRUE(read_whole_file(tree.path("blocked/logs"), text));
    EXPECT_EQ(text, "a file where the folder should be");
}

TEST(ReportFatal, QuietModes) {
    TempTree tree;
    setenv("MAVROTEST_LAUNCHER_QUIET", "script", 1);
    EXPECT_EXIT(report_fatal(tree.root, "T", "say \"x\"", true, 78), ::testing::ExitedWithCode(78),
                "^T: say \"x\"\ndisplay alert \"T\" message \"say \\\\\"x\\\\\"\" as critical "
                "buttons \\{\"OK\", \"Download Java\"\\} default button \"Download Java\"\n$");
    setenv("MAVROTEST_LAUNCHER_QUIET", "1", 1);
    EXPECT_EXIT(fail_cannot_start(tree.root, "M"), ::testing::ExitedWithCode(1),
                "^MavroTest cannot start: M\n$");
    EXPECT_EXIT(fail_needs_java("", "N"), ::testing::ExitedWithCode(1),
                "^MavroTest needs Java 21\\+: N\n$");
    // Quiet mode absent and no osascript here (a Linux machine): the report
    // still writes its line and ends with its code.
    unsetenv("MAVROTEST_LAUNCHER_QUIET");
    ASSERT_FALSE(path_exists("/usr/bin/osascript"));
    EXPECT_EXIT(report_fatal("", "T", "M", true, 78), ::testing::ExitedWithCode(78), "^T: M\n$");
    std::string text;
    ASSERT_TRUE(read_whole_file(tree.path("logs/mavrotest_launcher.log"), text));
    EXPECT_EQ(text, "say \"x\"\nM\n");
}

TEST(ProgressDialog, NoneInQuietModeAndClosedTwiceSafely) {
    setenv("MAVROTEST_LAUNCHER_QUIET", "", 1);
    ProgressDialog dialog = show_progress_dialog();
    EXPECT_EQ(dialog.pid, -1);
    unsetenv("MAVROTEST_LAUNCHER_QUIET");
    close_progress_dialog(dialog);
    close_progress_dialog(dialog);
}
