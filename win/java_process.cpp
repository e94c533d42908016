#include "win/java_process.h"

#include <stdlib.h>

#include "win/java_environment.h"
#include "win/output_pump.h"
#include "win/settings.h"
#include "win_base/child_in_job.h"

namespace {

void close_if_open(HANDLE* handle) {
    if (*handle != nullptr) CloseHandle(*handle);
    *handle = nullptr;
}

} // namespace

bool create_java_pipes(bool with_input, JavaPipes* pipes) {
    *pipes = JavaPipes{};
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    if (with_input) {
        if (!CreatePipe(&pipes->stdin_reader, &pipes->stdin_writer, &inheritable, 0)) {
            *pipes = JavaPipes{};
            return false;
        }
        SetHandleInformation(pipes->stdin_writer, HANDLE_FLAG_INHERIT, 0);
    }
    if (!CreatePipe(&pipes->output_reader, &pipes->output_writer, &inheritable, 0)) {
        DWORD error = GetLastError();
        close_if_open(&pipes->stdin_reader);
        close_if_open(&pipes->stdin_writer);
        *pipes = JavaPipes{};
        SetLastError(error);
        return false;
    }
    SetHandleInformation(pipes->output_reader, HANDLE_FLAG_INHERIT, 0);
    return true;
}

bool create_java_process(wchar_t* command_line, DWORD creation_flags, JavaPipes* pipes,
                         PROCESS_INFORMATION* process, DWORD* error) {
    DWORD job_error = 0;
    return create_java_process_in_job(nullptr, command_line, creation_flags, pipes, process, error,
                                      &job_error);
}

bool create_java_process_in_job(HANDLE job, wchar_t* command_line, DWORD creation_flags,
                                JavaPipes* pipes, PROCESS_INFORMATION* process, DWORD* error,
                                DWORD* job_error) {
    bool piped = pipes->output_writer != nullptr;
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (piped) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput =
            pipes->stdin_reader != nullptr ? pipes->stdin_reader : GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = pipes->output_writer;
        startup.hStdError = pipes->output_writer;
    }
    wchar_t* environment = make_java_environment(); // null: Java inherits the launcher's
    bool created =
        create_process_in_job(job, command_line, piped, creation_flags | CREATE_UNICODE_ENVIRONMENT,
                              environment, settings.working_dir, &startup, process, job_error);
    *error = created ? 0 : GetLastError();
    free(environment);
    close_if_open(&pipes->stdin_reader);
    close_if_open(&pipes->output_writer);
    return created;
}

HANDLE start_output_pump(HANDLE output_reader) {
    fips_reason[0] = '\0';
    return CreateThread(nullptr, 0, output_pump, output_reader, 0, nullptr);
}

void finish_output_pump(HANDLE pump_thread) {
    if (WaitForSingleObject(pump_thread, PUMP_WAIT_MS) == WAIT_TIMEOUT) {
        CancelSynchronousIo(pump_thread);
        WaitForSingleObject(pump_thread, PUMP_WAIT_MS);
    }
    CloseHandle(pump_thread);
}
