#include "mac/dialogs.h"

#include "mac/files.h"
#include "mac/user_folders.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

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
}

// A log that cannot be made where the app is leaves what stands there and
// goes to this user's own log, whose first line says why, once per folder.
TEST(LauncherLog, FallsBackToTheUserLog) {
    TempTree tree;
    setenv("HOME", tree.folder("home").c_str(), 1);
    tree.file("blocked/logs", "a file where the folder should be");
    append_log_message(tree.path("blocked"), "one");
    append_log_message(tree.path("blocked"), "two");
    std::string text;
    ASSERT_TRUE(read_whole_file(tree.path("blocked/logs"), text));
    EXPECT_EQ(text, "a file where the folder should be");
    ASSERT_TRUE(
        read_whole_file(tree.path("home/Library/Logs/MavroTest/mavrotest_launcher.log"), text));
    EXPECT_EQ(text, "The log cannot be written at " + tree.path("blocked") +
                        "/logs/mavrotest_launcher.log (Not a directory (os error 20)), so "
                        "MavroTest logs here.\none\ntwo\n");
    std::string path;
    ASSERT_TRUE(per_user_log_path(path));
    EXPECT_EQ(path, tree.path("home/Library/Logs/MavroTest/mavrotest_launcher.log"));
}

// The user log rolls at 1 MiB as the Windows application start's log does,
// and keeps the two newest rolled files.
TEST(LauncherLog, UserLogRollsAndKeepsTwo) {
    EXPECT_EQ(rolled_log_name("/h/Logs/MavroTest/mavrotest_launcher.log", 2025, 1, 31, 13, 45, 7),
              "/h/Logs/MavroTest/mavrotest_launcher-20250131-134507.log");
    EXPECT_EQ(rolled_log_name("/h/a.b/log", 2025, 1, 2, 3, 4, 5), "/h/a.b/log-20250102-030405");
    TempTree tree;
    setenv("HOME", tree.folder("home").c_str(), 1);
    std::string logs = tree.folder("home/Library/Logs/MavroTest");
    tree.file("home/Library/Logs/MavroTest/mavrotest_launcher-20200101-000000.log", "a");
    tree.file("home/Library/Logs/MavroTest/mavrotest_launcher-20210101-000000.log", "b");
    tree.file("home/Library/Logs/MavroTest/other.log", "kept");
    tree.file("home/Library/Logs/MavroTest/mavrotest_launcher.log",
              std::string(kUserLogRollNbytes - 4, 'x'));
    // In a child: the choice of the user log holds for the rest of a process.
    EXPECT_EXIT(
        {
            use_per_user_log();
            append_log_message(tree.path("app"), "fits"); // 1 MiB - 4 + 5 bytes: rolls first
            append_log_message(tree.path("app"), "next");
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::string text;
    ASSERT_TRUE(read_whole_file(logs + "/mavrotest_launcher.log", text));
    EXPECT_EQ(text, "fits\nnext\n");
    EXPECT_FALSE(path_exists(tree.path("app/logs")));
    EXPECT_FALSE(path_exists(logs + "/mavrotest_launcher-20200101-000000.log"));
    EXPECT_TRUE(path_exists(logs + "/mavrotest_launcher-20210101-000000.log"));
    EXPECT_TRUE(path_exists(logs + "/other.log"));
    std::vector<std::string> rolled;
    DIR* dir = opendir(logs.c_str());
    ASSERT_NE(dir, nullptr);
    while (struct dirent* e = readdir(dir))
        if (std::string(e->d_name).rfind("mavrotest_launcher-", 0) == 0)
            rolled.push_back(e->d_name);
    closedir(dir);
    ASSERT_EQ(rolled.size(), 2u);
    for (const std::string& name : rolled) {
        if (name == "mavrotest_launcher-20210101-000000.log") continue;
        ASSERT_TRUE(read_whole_file(logs + "/" + name, text));
        EXPECT_EQ(text.size(), kUserLogRollNbytes - 4) << name;
    }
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

// This user's own folder is made private when missing; what is there already
// (the user's choice) stays, and a file in its place is refused.
TEST(UserFolders, PrivateWhenMade) {
    TempTree tree;
    setenv("HOME", tree.folder("home").c_str(), 1);
    std::string support;
    ASSERT_TRUE(user_support_folder(support));
    EXPECT_EQ(support, tree.path("home/Library/Application Support/MavroTest"));
    ASSERT_EQ(make_private_folder(support), 0);
    struct stat st;
    ASSERT_EQ(stat(support.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    std::string shared = tree.folder("shared");
    chmod(shared.c_str(), 0755);
    EXPECT_EQ(make_private_folder(shared), 0);
    ASSERT_EQ(stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(make_private_folder(tree.file("file", "x")), ENOTDIR);
    tree.link("link", shared);
    EXPECT_EQ(make_private_folder(tree.path("link")), ENOTDIR);
}
