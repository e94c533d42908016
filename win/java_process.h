// Java's pipes, its process creation and the end of its output pump, shared
// by the supervisor and the application start.
#pragma once
#include <windows.h>

constexpr DWORD PUMP_WAIT_MS = 2000; // each of the two waits for the pump to drain

// The pipe ends of one Java start; null when not made. The launcher's ends
// (stdin_writer, output_reader) are not inherited.
struct JavaPipes {
    HANDLE stdin_reader;  // Java's standard input
    HANDLE stdin_writer;  // the launcher's: closing it is the stop request
    HANDLE output_reader; // the launcher's: read by the pump
    HANDLE output_writer; // Java's standard output and error
};

// Makes the output pipe and, when `with_input`, the input pipe. False with the
// last error set when one could not be made; nothing is then left open.
bool create_java_pipes(bool with_input, JavaPipes* pipes);

// Starts `command_line` in the working folder with `creation_flags`. With an
// output pipe its standard output and error go there and its input is the
// input pipe or, without one, the launcher's own input; without an output
// pipe it inherits nothing. Its environment is the launcher's with the env.
// settings applied (a Unicode block). Java's pipe ends are closed either way.
// False with `*error` set when it did not start.
bool create_java_process(wchar_t* command_line, DWORD creation_flags, JavaPipes* pipes,
                         PROCESS_INFORMATION* process, DWORD* error);

// The same with Java inside `job` from its birth (win_base/child_in_job.h);
// `*job_error` is the reason when it runs outside the job, else 0.
bool create_java_process_in_job(HANDLE job, wchar_t* command_line, DWORD creation_flags,
                                JavaPipes* pipes, PROCESS_INFORMATION* process, DWORD* error,
                                DWORD* job_error);

// Starts the output pump on `output_reader` with no FIPS reason kept yet;
// null when the thread could not be made.
HANDLE start_output_pump(HANDLE output_reader);

// Waits for the pump to drain the pipe and closes the thread. A process that
// Java started may have inherited the pipe and keep it open long after Java:
// then the pump's read is cut off.
void finish_output_pump(HANDLE pump_thread);
