#include "mac/tool_runner.h"

#include "mac/files.h"
#include "mac/text.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <set>
#include <sys/wait.h>

TEST(ToolRunner, CaptureKeepsBothStreamsWhole) {
    // Both streams well past a pipe's buffer, so that reading one at a time
    // would leave the tool stuck.
    ToolResult r = run_tool_capture(
        "/bin/sh", {"-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero >&2; exit 3"});
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(tool_succeeded(r));
    EXPECT_EQ(tool_exit_code(r), 3);
    EXPECT_EQ(r.out.size(), 300000u);
    EXPECT_EQ(r.err.size(), 200000u);
}

TEST(ToolRunner, ArgumentsArePassedAsIsAndInputIsEmpty) {
    ToolResult r = run_tool_capture(
        "/bin/sh", {"-c", "printf '[%s]' \"$@\"; cat", "sh", "a b", "$HOME;x", ""});
    EXPECT_TRUE(tool_succeeded(r));
    EXPECT_EQ(r.out, "[a b][$HOME;x][]");
}

// An open file in place of a standard stream: read from where the descriptor
// stands, written where it stands; the other streams keep the mode's own.
TEST(ToolRunner, OpenFilesAsStandardStreams) {
    TempTree tree;
    std::string input_path = tree.file("in", "head of the file|rest of it");
    int input = open(input_path.c_str(), O_RDONLY | O_CLOEXEC);
    int output = open(tree.path("out").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(input, 0);
    ASSERT_GE(output, 0);
    ASSERT_EQ(lseek(input, 17, SEEK_SET), 17);
    ToolStreams streams;
    streams.input_fd = input;
    streams.output_fd = output;
    ToolResult r = run_tool_capture("/bin/sh", {"-c", "cat; echo to-err >&2"}, streams);
    EXPECT_TRUE(tool_succeeded(r));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "to-err\n");
    std::string written;
    ASSERT_TRUE(read_whole_file(tree.path("out"), written));
    EXPECT_EQ(written, "rest of it");

    ASSERT_EQ(lseek(input, 0, SEEK_SET), 0);
    ToolStreams only_input;
    only_input.input_fd = input;
    std::string copy = tree.path("copy");
    EXPECT_TRUE(
        tool_succeeded(run_tool_passthrough("/bin/sh", {"-c", "cat > \"$0\"", copy}, only_input)));
    ASSERT_TRUE(read_whole_file(copy, written));
    EXPECT_EQ(written, "head of the file|rest of it");
    close(input);
    close(output);
}

TEST(ToolRunner, MissingProgramAndSignals) {
    ToolResult missing = run_tool_capture("/nonexistent/tool", {});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.start_error, ENOENT);
    EXPECT_FALSE(tool_succeeded(missing));
    EXPECT_FALSE(run_tool_passthrough("/nonexistent/tool", {}).started);

    ToolResult killed = run_tool_capture("/bin/sh", {"-c", "kill -9 $$"});
    EXPECT_TRUE(killed.started);
    EXPECT_TRUE(WIFSIGNALED(killed.wait_status));
    EXPECT_EQ(tool_exit_code(killed), -1);
    EXPECT_FALSE(tool_succeeded(killed));
    EXPECT_TRUE(tool_succeeded(run_tool_passthrough("/bin/true", {})));
}

TEST(ToolRunner, SigpipeIgnoredHereButNotInTools) {
    ignore_sigpipe();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    EXPECT_EQ(write(fds[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(fds[1]);
    // With SIGPIPE still ignored, yes would report a write error on stderr.
    ToolResult r = run_tool_capture("/bin/sh", {"-c", "yes | head -n 1"});
    EXPECT_TRUE(tool_succeeded(r));
    EXPECT_EQ(r.out, "y\n");
    EXPECT_EQ(r.err, "");
    signal(SIGPIPE, SIG_DFL);
}

TEST(ToolRunner, BackgroundKilledOrFed) {
    BackgroundTool sleeper = start_tool_background("/bin/sleep", {"100"}, ToolStream::null_device,
                                                   ToolStream::null_device);
    ASSERT_GT(sleeper.pid, 0);
    pid_t pid = sleeper.pid;
    kill_background_tool(sleeper);
    EXPECT_EQ(sleeper.pid, -1);
    EXPECT_EQ(kill(pid, 0), -1); // reaped, not a zombie
    kill_background_tool(sleeper);

    TempTree tree;
    std::string out = tree.path("fed");
    BackgroundTool cat = start_tool_background("/bin/sh", {"-c", "cat > '" + out + "'"},
                                               ToolStream::pipe, ToolStream::inherit);
    ASSERT_GT(cat.pid, 0);
    ASSERT_EQ(write(cat.input_fd, "fed text", 8), 8);
    EXPECT_EQ(finish_background_tool(cat), 0);
    std::string text;
    ASSERT_TRUE(read_whole_file(out, text));
    EXPECT_EQ(text, "fed text");

    BackgroundTool none =
        start_tool_background("/nonexistent", {}, ToolStream::pipe, ToolStream::inherit);
    EXPECT_EQ(none.pid, -1);
    EXPECT_EQ(none.input_fd, -1);
}

TEST(ToolRunner, ToolGetsNoPipeCopies) {
    // What the tool may hold: its three streams, what this process passes
    // on to every child, and the one descriptor ls opens to read the folder
    // (the lowest free one in the tool).
    std::set<std::string> allowed = {"0", "1", "2"};
    int lowest_free = -1;
    for (int fd = 3; fd < 1024; ++fd) {
        int flags = fcntl(fd, F_GETFD);
        bool inherited = flags >= 0 && !(flags & FD_CLOEXEC);
        if (inherited) allowed.insert(std::to_string(fd));
        if (!inherited && lowest_free < 0) lowest_free = fd;
    }
    allowed.insert(std::to_string(lowest_free));
    ToolResult r = run_tool_capture("/bin/ls", {"/proc/self/fd"});
    ASSERT_TRUE(tool_succeeded(r));
    for (const std::string& fd : split_lines(r.out))
        EXPECT_EQ(allowed.count(fd), 1u) << fd;
}
