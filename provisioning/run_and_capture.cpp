#include "provisioning/run_and_capture.h"

#include <windows.h>
#include <string.h>

#include "provisioning/host.h"
#include "win_base/child_in_job.h"

namespace {

constexpr DWORD READ_PIECE = 4096;
constexpr DWORD POLL_MS = 100;
constexpr size_t KEPT_OUTPUT = 2047;

struct Capture {
    char* output;
    size_t limit; // bytes kept
    size_t length;
};

// Reads what waits in the pipe; false when nothing waits or a read fails.
// Bytes beyond the limit are read and dropped, so the child never blocks.
bool read_waiting(HANDLE pipe, Capture* capture, bool* read_failed) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0) return false;
    char piece[READ_PIECE];
    DWORD got = 0;
    if (!ReadFile(pipe, piece, waiting < READ_PIECE ? waiting : READ_PIECE, &got, nullptr)) {
        *read_failed = true;
        return false;
    }
    if (capture->output && capture->length < capture->limit) {
        size_t keep = capture->limit - capture->length;
        if (keep > got) keep = got;
        memcpy(capture->output + capture->length, piece, keep);
        capture->length += keep;
        capture->output[capture->length] = '\0';
    }
    return true;
}

} // namespace

long run_and_capture(const wchar_t* command_line, DWORD timeout_seconds, char* output,
                     size_t capacity) {
    Capture capture = {output, 0, 0};
    if (output && capacity > 0) {
        output[0] = '\0';
        capture.limit = capacity - 1 < KEPT_OUTPUT ? capacity - 1 : KEPT_OUTPUT;
    } else {
        capture.output = nullptr;
    }

    // The probe, and whatever it starts, ends with the launcher or with the
    // probe's end, whichever comes first: no java.exe -version outlives it
    // and keeps files of an unfinished Java in use.
    HANDLE job = create_lifetime_job(false);
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    if (!CreatePipe(&reader, &writer, &inheritable, 0)) {
        if (job) CloseHandle(job);
        return -1;
    }
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);

    wchar_t command[PROBE_COMMAND_CAPACITY];
    wcsncpy(command, command_line, PROBE_COMMAND_CAPACITY - 1);
    command[PROBE_COMMAND_CAPACITY - 1] = L'\0';
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer;
    startup.hStdError = writer;
    PROCESS_INFORMATION process = {};
    DWORD job_error = 0;
    if (!create_process_in_job(job, command, true, CREATE_NO_WINDOW, nullptr,
                               provisioning_host.working_dir[0] ? provisioning_host.working_dir
                                                                : nullptr,
                               &startup, &process, &job_error)) {
        if (job) CloseHandle(job);
        CloseHandle(reader);
        CloseHandle(writer);
        return -1;
    }
    CloseHandle(writer);
    CloseHandle(process.hThread);

    const ULONGLONG deadline = GetTickCount64() + 1000ull * timeout_seconds;
    bool read_failed = false;
    for (;;) {
        if (read_waiting(reader, &capture, &read_failed)) continue;
        if (read_failed) break;
        if (WaitForSingleObject(process.hProcess, POLL_MS) == WAIT_OBJECT_0) {
            // A grandchild may hold the pipe open: take only what waits now.
            while (read_waiting(reader, &capture, &read_failed)) {
            }
            break;
        }
        if (GetTickCount64() >= deadline) {
            TerminateProcess(process.hProcess, 1);
            // Termination is asynchronous; the probe's promise is that it has ended.
            WaitForSingleObject(process.hProcess, 5000);
            CloseHandle(process.hProcess);
            if (job) CloseHandle(job);
            CloseHandle(reader);
            return -1;
        }
    }

    DWORD code = 1;
    if (!GetExitCodeProcess(process.hProcess, &code)) code = 1;
    CloseHandle(process.hProcess);
    if (job) CloseHandle(job); // ends what the probe left running
    CloseHandle(reader);
    return static_cast<long>(code);
}
