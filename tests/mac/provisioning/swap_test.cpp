#include "mac/swap.h"

#include "../unit/temp_tree.h"
#include "mac/files.h"
#include "mac/platform.h"
#include "mac/tool_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sys/stat.h>

namespace {

// A Java home whose bin/java -version exits with the given code.
void make_home(const TempTree& tree, const std::string& folder, const std::string& marker,
               int version_exit = 0) {
    tree.file(folder + "/" + platform_jli_library, "not a library");
    std::string java =
        tree.file(folder + "/bin/java", "#!/bin/sh\nexit " + std::to_string(version_exit) + "\n");
    chmod(java.c_str(), 0755);
    if (!marker.empty()) tree.file(folder + "/mavroftp-java.txt", marker);
}

std::string read_text(const std::string& path) {
    std::string text;
    return read_whole_file(path, text) ? text : "<missing>";
}

// The release named by the marker in a folder, to tell the Javas apart.
std::string release_in(const TempTree& tree, const std::string& folder) {
    std::string text = read_text(tree.path(folder + "/mavroftp-java.txt"));
    size_t at = text.find("release=");
    if (at == std::string::npos) return "<none>";
    return text.substr(at + 8, text.find('\n', at) - at - 8);
}

std::string log_of(const TempTree& tree) {
    return read_text(tree.path("logs/mavrotest_launcher.log"));
}

// What a server start does before the installation.
void server_start(const TempTree& tree) {
    apply_staged_java(tree.root, tree.path("MavroTest.app/Contents/MacOS/MavroTest"), tree.root);
    count_swap_start(tree.root, tree.root);
}

TEST(Swap, StateTableAcrossStarts) {
    TempTree tree;
    make_home(tree, "Java", "release=jdk-21.0.5+11\n");
    make_home(tree, "Java.new", "release=jdk-25.0.1+8\nready=1\n");

    server_start(tree); // swap, then the first count
    EXPECT_EQ(release_in(tree, "Java"), "jdk-25.0.1+8");
    EXPECT_EQ(release_in(tree, "Java.old"), "jdk-21.0.5+11");
    EXPECT_FALSE(path_exists(tree.path("Java.new")));
    EXPECT_EQ(read_text(tree.path("Java.swap")), "jdk-21.0.5+11 jdk-25.0.1+8 1\n");
    EXPECT_EQ(log_of(tree), "MavroMFT's own Java: Temurin jdk-25.0.1+8 is put in place (before "
                            "it: jdk-21.0.5+11).\n");

    server_start(tree);
    EXPECT_EQ(read_text(tree.path("Java.swap")), "jdk-21.0.5+11 jdk-25.0.1+8 2\n");
    EXPECT_EQ(release_in(tree, "Java"), "jdk-25.0.1+8");

    server_start(tree); // the server never came up: rolled back
    EXPECT_EQ(release_in(tree, "Java"), "jdk-21.0.5+11");
    EXPECT_EQ(release_in(tree, "Java.bad"), "jdk-25.0.1+8");
    EXPECT_FALSE(path_exists(tree.path("Java.old")));
    EXPECT_FALSE(path_exists(tree.path("Java.swap")));
    EXPECT_NE(log_of(tree).find("MavroTest's new Java was taken back out (Temurin jdk-25.0.1+8 "
                                "was started twice and the server never came up); the Java "
                                "before it is used.\n"),
              std::string::npos);

    server_start(tree); // stable again
    EXPECT_EQ(release_in(tree, "Java"), "jdk-21.0.5+11");
    EXPECT_FALSE(path_exists(tree.path("Java.swap")));
}

TEST(Swap, NoJavaBeforeAndUnknownRelease) {
    TempTree tree;
    make_home(tree, "Java.new", "ready = 1 \nrelease=jdk-25+36\n");
    server_start(tree);
    EXPECT_EQ(read_text(tree.path("Java.swap")), "none jdk-25+36 1\n");
    EXPECT_FALSE(path_exists(tree.path("Java.old")));

    TempTree unmarked;
    make_home(unmarked, "Java", "vendor=someone\n");
    make_home(unmarked, "Java.new", "ready=1\nrelease=jdk-25+36\n");
    server_start(unmarked);
    EXPECT_EQ(read_text(unmarked.path("Java.swap")), "unknown jdk-25+36 1\n");
}

TEST(Swap, NotReadyIsNotSwappedButCounted) {
    for (const char* ready : {"ready=yes\n", "ready=01\n", "", "ready=\n"}) {
        TempTree tree;
        make_home(tree, "Java", "release=a\n");
        make_home(tree, "Java.new", std::string("release=b\n") + ready);
        tree.file("Java.swap", "a b 1\n");
        server_start(tree);
        EXPECT_EQ(release_in(tree, "Java"), "a") << ready;
        EXPECT_TRUE(path_exists(tree.path("Java.new"))) << ready;
        EXPECT_EQ(read_text(tree.path("Java.swap")), "a b 2\n") << ready;
        EXPECT_EQ(log_of(tree), "<missing>") << ready;
    }
}

TEST(Swap, StartCountReadsTheLine) {
    struct Case {
        const char* line;
        const char* after; // nullptr: rolled back
    };
    const Case cases[] = {
        {"a b", "a b 1\n"},        {"a b 0\n", "a b 1\n"},
        {"a\tb\n\n+1", "a b 2\n"}, {"a b x", "a b 1\n"},
        {"a b -1", "a b 1\n"},     {"a b 4294967296", "a b 1\n"}, // not a 32-bit number
        {"a", "a unknown 1\n"},    {"", "unknown unknown 1\n"},
        {"a b 2", nullptr},        {"a b 4294967295", nullptr},
    };
    for (const Case& c : cases) {
        TempTree tree;
        make_home(tree, "Java", "release=b\n");
        make_home(tree, "Java.old", "release=a\n");
        tree.file("Java.swap", c.line);
        count_swap_start(tree.root, tree.root);
        if (c.after) {
            EXPECT_EQ(read_text(tree.path("Java.swap")), c.after) << c.line;
            EXPECT_EQ(release_in(tree, "Java"), "b") << c.line;
        } else {
            EXPECT_FALSE(path_exists(tree.path("Java.swap"))) << c.line;
            EXPECT_EQ(release_in(tree, "Java"), "a") << c.line;
            EXPECT_EQ(release_in(tree, "Java.bad"), "b") << c.line;
            EXPECT_NE(log_of(tree).find("(Temurin b was started twice"), std::string::npos);
        }
    }
    TempTree none;
    count_swap_start(none.root, none.root);
    EXPECT_FALSE(path_exists(none.path("Java.swap")));
}

TEST(Swap, NewJavaThatDoesNotRunIsTakenBackAtOnce) {
    TempTree tree;
    make_home(tree, "Java", "release=old\n");
    make_home(tree, "Java.new", "ready=1\nrelease=new\n", 1);
    tree.file("Java.bad/stale", "x");
    server_start(tree);
    EXPECT_EQ(release_in(tree, "Java"), "old");
    EXPECT_EQ(release_in(tree, "Java.bad"), "new");
    EXPECT_FALSE(path_exists(tree.path("Java.bad/stale")));
    EXPECT_FALSE(path_exists(tree.path("Java.swap")));
    EXPECT_EQ(log_of(tree), "MavroTest's new Java was taken back out (Temurin new does not run "
                            "here); the Java before it is used.\n");

    // A staged folder without a Java home does not run either.
    TempTree empty;
    empty.file("Java.new/mavroftp-java.txt", "ready=1\nrelease=hollow\n");
    server_start(empty);
    EXPECT_FALSE(path_exists(empty.path("Java")));
    EXPECT_EQ(release_in(empty, "Java.bad"), "hollow");
}

// Renames refused by the file system: an immutable folder cannot be moved.
TEST(Swap, RenameFailuresKeepTheJavaBefore) {
    if (geteuid() != 0) GTEST_SKIP() << "chattr +i needs root";
    TempTree aside;
    make_home(aside, "Java", "release=old\n");
    make_home(aside, "Java.new", "ready=1\nrelease=new\n");
    ASSERT_EQ(system(("chattr +i '" + aside.path("Java") + "'").c_str()), 0);
    server_start(aside);
    system(("chattr -i '" + aside.path("Java") + "'").c_str());
    EXPECT_EQ(release_in(aside, "Java"), "old");
    EXPECT_EQ(release_in(aside, "Java.new"), "new");
    EXPECT_FALSE(path_exists(aside.path("Java.swap")));
    EXPECT_EQ(log_of(aside), "MavroMFT's new Java waits: " + aside.path("Java") +
                                 " could not be moved aside: Operation not permitted (os error "
                                 "1)\n");

    TempTree in_place;
    make_home(in_place, "Java", "release=old\n");
    make_home(in_place, "Java.new", "ready=1\nrelease=new\n");
    ASSERT_EQ(system(("chattr +i '" + in_place.path("Java.new") + "'").c_str()), 0);
    server_start(in_place);
    system(("chattr -i '" + in_place.path("Java.new") + "'").c_str());
    EXPECT_EQ(release_in(in_place, "Java"), "old");
    EXPECT_FALSE(path_exists(in_place.path("Java.old")));
    EXPECT_FALSE(path_exists(in_place.path("Java.swap")));
    EXPECT_EQ(log_of(in_place), "MavroMFT's new Java could not be put in place: Operation not "
                                "permitted (os error 1); the Java before it is used.\n");
}

TEST(Swap, EscapeRegex) {
    EXPECT_EQ(escape_regex("\\.^$|?*+()[]{}"), "\\\\\\.\\^\\$\\|\\?\\*\\+\\(\\)\\[\\]\\{\\}");
    EXPECT_EQ(escape_regex("/Users/ann/My Apps/a-b_c"), "/Users/ann/My Apps/a-b_c");
}

// A process whose command line starts with the program's path.
BackgroundTool run_from(const TempTree& tree, const std::string& relative) {
    std::string program = tree.path(relative);
    tree.folder(relative.substr(0, relative.rfind('/')));
    std::string copy = "cp /bin/sleep '" + program + "'";
    EXPECT_EQ(system(copy.c_str()), 0);
    return start_tool_background(program, {"60"}, ToolStream::null_device, ToolStream::null_device);
}

TEST(Swap, JavaFolderInUse) {
    TempTree tree;
    std::string app = tree.folder("app.b[1]+");
    std::string launcher = app + "/MavroTest.app/Contents/MacOS/MavroTest";
    EXPECT_FALSE(java_folder_in_use(launcher, app));

    // Unescaped, the pattern of app.b[1]+ would match this folder.
    BackgroundTool lookalike = run_from(tree, "appXb1/Java/bin/java");
    BackgroundTool lookalike_launcher =
        run_from(tree, "appXb1/MavroTest.app/Contents/MacOS/MavroTest");
    EXPECT_FALSE(java_folder_in_use(launcher, app));

    BackgroundTool java = run_from(tree, "app.b[1]+/Java/bin/java");
    EXPECT_TRUE(java_folder_in_use(launcher, app));
    kill_background_tool(java);
    EXPECT_FALSE(java_folder_in_use(launcher, app));

    BackgroundTool other_instance =
        run_from(tree, "app.b[1]+/MavroTest.app/Contents/MacOS/MavroTest");
    EXPECT_TRUE(java_folder_in_use(launcher, app));
    kill_background_tool(other_instance);
    kill_background_tool(lookalike);
    kill_background_tool(lookalike_launcher);

    // This process itself does not count.
    std::string self;
    ASSERT_EQ(platform_executable_path(self), 0);
    EXPECT_FALSE(java_folder_in_use(self, app));
}

TEST(Swap, WaitsWhileAnotherInstanceRuns) {
    TempTree tree;
    make_home(tree, "Java", "release=old\n");
    make_home(tree, "Java.new", "ready=1\nrelease=new\n");
    BackgroundTool other = run_from(tree, "MavroTest.app/Contents/MacOS/MavroTest");
    auto start = std::chrono::steady_clock::now();
    server_start(tree);
    auto waited = std::chrono::steady_clock::now() - start;
    kill_background_tool(other);
    EXPECT_GE(waited, std::chrono::seconds(29));
    EXPECT_LT(waited, std::chrono::seconds(45));
    EXPECT_EQ(release_in(tree, "Java"), "old");
    EXPECT_EQ(release_in(tree, "Java.new"), "new");
    EXPECT_EQ(log_of(tree), "MavroMFT's new Java (Temurin new) waits: a process still runs from "
                            "the Java folder. The server tries again in its next update window.\n");
}

TEST(Swap, JavaRunsHere) {
    TempTree tree;
    make_home(tree, "good", "");
    make_home(tree, "bad", "", 3);
    make_home(tree, "bundle/Contents/Home", "");
    EXPECT_TRUE(java_runs_here(tree.path("good")));
    EXPECT_TRUE(java_runs_here(tree.path("bundle")));
    EXPECT_FALSE(java_runs_here(tree.path("bad")));
    EXPECT_FALSE(java_runs_here(tree.path("missing")));
}

} // namespace
