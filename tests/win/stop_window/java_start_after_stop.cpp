// The stop-window test build's start of Java: it waits for the stop request
// (up to a minute) before it creates the process, so that the stop always
// arrives after the supervisor has looked for one and before Java runs.
// Linked in place of the real start; never delivered.
#include "win/service_report.h"
#include "win/supervisor_java_start.h"

namespace {

constexpr DWORD STOP_WAIT_MS = 60000;

} // namespace

bool start_supervised_java(HANDLE job, wchar_t* command_line, DWORD creation_flags,
                           JavaPipes* pipes, PROCESS_INFORMATION* process, DWORD* error,
                           DWORD* job_error) {
    WaitForSingleObject(stop_event, STOP_WAIT_MS);
    return create_java_process_in_job(job, command_line, creation_flags, pipes, process, error,
                                      job_error);
}
