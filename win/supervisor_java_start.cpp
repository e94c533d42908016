#include "win/supervisor_java_start.h"

bool start_supervised_java(HANDLE job, wchar_t* command_line, DWORD creation_flags,
                           JavaPipes* pipes, PROCESS_INFORMATION* process, DWORD* error,
                           DWORD* job_error) {
    return create_java_process_in_job(job, command_line, creation_flags, pipes, process, error,
                                      job_error);
}
