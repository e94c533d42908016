#include "mac/tool_runner.h"

#include "mac/text.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        // The launcher ignores SIGPIPE; an ignored signal would be inherited
        // across exec, so the tool gets the default action back.
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    void null_device(int fd, int flags) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", flags, 0);
    }
    void use(int fd, int source) { posix_spawn_file_actions_adddup2(&actions, source, fd); }
};

int spawn(const std::string& program, const std::vector<std::string>& args, SpawnSetup& setup,
          pid_t& pid) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                       environ);
}

// Both ends close on exec: the tool gets its end through dup2 only, so that
// no copy keeps a pipe open past the tool's own end.
bool make_pipe(int fds[2]) {
    if (pipe(fds) != 0) return false;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
}

int wait_for(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return status;
}

// Reads both pipes to their end together, so that a tool that fills one
// while the other is read is never stuck.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    std::string* sinks[2] = {&out, &err};
    int open_count = 2;
    char buffer[65536];
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_count;
            } else {
                sinks[i]->append(buffer, static_cast<size_t>(n));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
}

} // namespace

bool tool_succeeded(const ToolResult& result) {
    return result.started && result.wait_status == 0;
}

std::string tool_failure_cause(const std::string& name, const ToolResult& result) {
    if (tool_succeeded(result)) return "";
    if (!result.started)
        return format_message("{} could not be started: {}",
                              {name, os_error_text(result.start_error)});
    if (WIFSIGNALED(result.wait_status))
        return format_message("{} was ended by signal {}",
                              {name, std::to_string(WTERMSIG(result.wait_status))});
    std::string cause =
        format_message("{} exited with {}", {name, std::to_string(tool_exit_code(result))});
    std::string err = to_valid_utf8(result.err);
    std::string line = trim_unicode_space(err.substr(0, err.find('\n')));
    // A line cut to a sane length: a tool may print anything there.
    constexpr size_t kCauseLineMaxNbytes = 300;
    if (line.size() > kCauseLineMaxNbytes)
        line = to_valid_utf8(line.substr(0, kCauseLineMaxNbytes));
    return line.empty() ? cause : cause + ": " + line;
}

int tool_exit_code(const ToolResult& result) {
    if (!result.started || result.wait_status < 0 || !WIFEXITED(result.wait_status)) return -1;
    return WEXITSTATUS(result.wait_status);
}

ToolResult run_tool_capture(const std::string& program, const std::vector<std::string>& args,
                            const ToolStreams& streams) {
    ToolResult result;
    int out_pipe[2];
    int err_pipe[2];
    if (!make_pipe(out_pipe)) {
        result.start_error = errno;
        return result;
    }
    if (!make_pipe(err_pipe)) {
        result.start_error = errno;
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    pid_t pid = -1;
    int rc;
    {
        SpawnSetup setup;
        if (streams.input_fd >= 0)
            setup.use(0, streams.input_fd);
        else
            setup.null_device(0, O_RDONLY);
        setup.use(1, streams.output_fd >= 0 ? streams.output_fd : out_pipe[1]);
        setup.use(2, err_pipe[1]);
        rc = spawn(program, args, setup, pid);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (rc != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        result.start_error = rc;
        return result;
    }
    drain(out_pipe[0], err_pipe[0], result.out, result.err);
    result.wait_status = wait_for(pid);
    result.started = true;
    return result;
}

ToolResult run_tool_passthrough(const std::string& program, const std::vector<std::string>& args,
                                const ToolStreams& streams) {
    ToolResult result;
    SpawnSetup setup;
    if (streams.input_fd >= 0) setup.use(0, streams.input_fd);
    if (streams.output_fd >= 0) setup.use(1, streams.output_fd);
    pid_t pid = -1;
    int rc = spawn(program, args, setup, pid);
    if (rc != 0) {
        result.start_error = rc;
        return result;
    }
    result.started = true;
    result.wait_status = wait_for(pid);
    return result;
}

BackgroundTool start_tool_background(const std::string& program,
                                     const std::vector<std::string>& args, ToolStream input,
                                     ToolStream output) {
    BackgroundTool tool;
    int in_pipe[2] = {-1, -1};
    int out_pipe[2] = {-1, -1};
    if (input == ToolStream::pipe && !make_pipe(in_pipe)) return tool;
    if (output == ToolStream::pipe && !make_pipe(out_pipe)) {
        if (in_pipe[0] >= 0) close(in_pipe[0]);
        if (in_pipe[1] >= 0) close(in_pipe[1]);
        return tool;
    }
    SpawnSetup setup;
    if (input == ToolStream::null_device) setup.null_device(0, O_RDONLY);
    if (input == ToolStream::pipe) setup.use(0, in_pipe[0]);
    if (output == ToolStream::null_device || output == ToolStream::pipe)
        setup.null_device(2, O_WRONLY);
    if (output == ToolStream::null_device) setup.null_device(1, O_WRONLY);
    if (output == ToolStream::pipe) setup.use(1, out_pipe[1]);
    pid_t pid = -1;
    int rc = spawn(program, args, setup, pid);
    if (in_pipe[0] >= 0) close(in_pipe[0]);
    if (out_pipe[1] >= 0) close(out_pipe[1]);
    if (rc != 0) {
        if (in_pipe[1] >= 0) close(in_pipe[1]);
        if (out_pipe[0] >= 0) close(out_pipe[0]);
        return tool;
    }
    tool.pid = pid;
    tool.input_fd = in_pipe[1];
    tool.output_fd = out_pipe[0];
    return tool;
}

int finish_background_tool(BackgroundTool& tool) {
    if (tool.input_fd >= 0) close(tool.input_fd);
    tool.input_fd = -1;
    if (tool.output_fd >= 0) close(tool.output_fd);
    tool.output_fd = -1;
    if (tool.pid < 0) return -1;
    int status = wait_for(tool.pid);
    tool.pid = -1;
    return status;
}

void kill_background_tool(BackgroundTool& tool) {
    if (tool.pid >= 0) kill(tool.pid, SIGKILL);
    finish_background_tool(tool);
}

void ignore_sigpipe() {
    signal(SIGPIPE, SIG_IGN);
}
