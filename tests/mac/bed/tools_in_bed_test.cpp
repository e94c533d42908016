// The parts that run osascript, open and xattr, driven directly inside the
// test bed, where those are recording doubles: the relaunch after App
// Translocation (which Linux never reaches by itself) and the download notice.
#include "mac/bundle.h"
#include "mac/dialogs.h"
#include "mac/files.h"
#include "mac/install_lock.h"
#include "../unit/temp_tree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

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

// The text as the double's json.dumps writes it.
std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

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
        EXPECT_EQ(text, "[\"-n\", \"--env\", \"MAVROTEST_LAUNCHER_RELAUNCHED=1\", \"" + bundle +
                            "\", \"--args\", \"-d\", \"a b\"]\n");
    }
}

// After xattr -dr the mark is asked for again: a mark that stayed (a
// read-only volume, another user's files) is reported and nothing is opened,
// since the reopened app would be translocated again.
TEST_F(Bed, RelaunchOnlyWhenTheQuarantineMarkIsGone) {
    for (bool removed : {true, false}) {
        TempTree place;
        std::string bundle = place.folder("orig/MavroTest.app");
        setxattr(bundle.c_str(), "user.com.apple.quarantine", "0083;1", 6, 0);
        std::string doubles = place.folder("doubles");
        setenv("MAC_DOUBLES", doubles.c_str(), 1);
        setenv("MAVROTEST_LAUNCHER_QUIET", "1", 1);
        if (removed) place.file("doubles/xattr.json", "{\"*\": {\"remove_quarantine\": true}}");
        if (removed) {
            EXPECT_EXIT(relaunch_untranslocated_app(bundle, {}), ::testing::ExitedWithCode(0), "");
        } else {
            EXPECT_EXIT(relaunch_untranslocated_app(bundle, {}), ::testing::ExitedWithCode(1),
                        "^MavroTest cannot start: macOS runs MavroTest.app from a temporary "
                        "read-only copy, and the quarantine mark of .*MavroTest.app could not be "
                        "removed");
        }
        std::string text;
        read_whole_file(doubles + "/xattr.calls", text);
        EXPECT_EQ(text, "[\"-dr\", \"com.apple.quarantine\", \"" + bundle + "\"]\n");
        EXPECT_EQ(path_exists(doubles + "/open.calls"), removed);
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

// A start that waits for Java.lock shows the waiting notice; Quit there ends
// it with exit code 0 and a log line, before it ever holds the lock. The lock
// lies in the own-Java folder, and what the wait says goes to the app's log.
TEST_F(Bed, WaitingNoticeQuits) {
    std::string own = tree.folder("own");
    int held = take_install_lock(own, tree.root, false);
    ASSERT_GE(held, 0);
    plan("osascript", "{\"*\": {\"stdout\": \"button returned:Quit, gave up:false\\n\"}}");
    EXPECT_EXIT(take_install_lock(own, tree.root, true), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(calls("osascript"),
              "[\"-e\", \"activate\", \"-e\", " + json_string(waiting_dialog_script()) + "]\n");
    std::string log;
    ASSERT_TRUE(read_whole_file(tree.path("logs/mavrotest_launcher.log"), log));
    EXPECT_EQ(log, "Another start is installing or putting in place Java in " + own +
                       "/Java; this start waits for it.\n"
                       "MavroTest was quit while it waited for the other start.\n");
    EXPECT_FALSE(path_exists(own + "/logs"));
    release_install_lock(own, held);
}

// The other start ends while the notice is open: the wait has the lock and
// the notice is gone. The holder lets go only once the notice was shown.
TEST_F(Bed, WaitingNoticeClosedWhenTheLockIsHad) {
    plan("osascript", "{\"*\": {\"sleep\": 600}}");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = take_install_lock(tree.root, tree.root, false);
        ssize_t ignored = write(ready[1], "x", 1);
        (void)ignored;
        for (int i = 0; i < 6000 && calls("osascript").empty(); ++i)
            usleep(10000);
        release_install_lock(tree.root, fd);
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    int had = take_install_lock(tree.root, tree.root, true);
    EXPECT_GE(had, 0);
    int status = 0;
    EXPECT_EQ(waitpid(holder, &status, 0), holder);
    EXPECT_NE(calls("osascript"), "");
    // The notice's double sleeps 600 s; only the wait's kill ends it so soon.
    EXPECT_EQ(system("pgrep -f 'giving up after 90[0]' >/dev/null"), 256);
    release_install_lock(tree.root, had);
    close(ready[0]);
    close(ready[1]);
}

TEST(WaitingNotice, QuitOnlyByItsButton) {
    EXPECT_TRUE(dialog_answer_is_quit("button returned:Quit, gave up:false\n"));
    EXPECT_FALSE(dialog_answer_is_quit("button returned:Hide, gave up:false\n"));
    EXPECT_FALSE(dialog_answer_is_quit("button returned:, gave up:true\n"));
    EXPECT_FALSE(dialog_answer_is_quit(""));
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
