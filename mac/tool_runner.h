// Runs the system's tools: by absolute path, with an argument vector, never
// through a shell, in the launcher's environment and working folder. No time
// limit of its own.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct ToolResult {
    bool started = false; // the program could be started
    int start_error = 0;  // errno of a failed start
    int wait_status = -1; // as waitpid reports it
    std::string out;      // captured standard output
    std::string err;      // captured standard error
};

// A tool succeeds only when it started and its wait status is 0.
bool tool_succeeded(const ToolResult& result);

// Exit code of a tool that ended normally; -1 for a signal or no start.
int tool_exit_code(const ToolResult& result);

// Why a tool failed, for a log line: "<name> exited with 2: <first line of
// its standard error>", "<name> was ended by signal 9", or "<name> could not
// be started: <system text>". Empty when it succeeded.
std::string tool_failure_cause(const std::string& name, const ToolResult& result);

// Descriptors that take the place of a tool's standard input or output
// (-1: the mode's own), so that a tool reads or writes an open file.
struct ToolStreams {
    int input_fd = -1;
    int output_fd = -1;
};

// Standard input empty, standard output and error captured whole; waits.
ToolResult run_tool_capture(const std::string& program, const std::vector<std::string>& args,
                            const ToolStreams& streams = ToolStreams());

// Standard streams inherited; waits.
ToolResult run_tool_passthrough(const std::string& program, const std::vector<std::string>& args,
                                const ToolStreams& streams = ToolStreams());

enum class ToolStream { inherit, null_device, pipe };

struct BackgroundTool {
    pid_t pid = -1;     // -1: none (not started, or reaped)
    int input_fd = -1;  // write end of its standard input with ToolStream::pipe
    int output_fd = -1; // read end of its standard output with ToolStream::pipe
};

// Starts the tool and does not wait. Standard input and output take any of
// the three; standard error follows output, except that with pipe it goes to
// the null device.
BackgroundTool start_tool_background(const std::string& program,
                                     const std::vector<std::string>& args, ToolStream input,
                                     ToolStream output);

// Closes its input pipe, waits for it; returns the wait status (-1: none).
int finish_background_tool(BackgroundTool& tool);

// SIGKILL, then reaps it. Does nothing for none; afterwards it is none.
void kill_background_tool(BackgroundTool& tool);

// Makes a write to a closed pipe an error instead of the launcher's end.
void ignore_sigpipe();
