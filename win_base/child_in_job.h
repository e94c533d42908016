// Child processes that die with the launcher: a kill-on-close job, and the
// start of a child inside it from birth. A child started first and assigned
// afterwards outlives a launcher killed between the two steps (suspended and
// outside every job); PROC_THREAD_ATTRIBUTE_JOB_LIST puts it into the job
// before it exists for anyone, so there is no such moment.
#pragma once
#include <windows.h>

// A job that ends its processes when its last handle closes, which the
// system does when the launcher ends, however it ends. With
// `children_may_leave`, what those processes start themselves breaks away.
// Null with the last error set when it cannot be made.
HANDLE create_lifetime_job(bool children_may_leave);

// CreateProcessW with the given arguments (a null `environment` is the
// launcher's own) and `job` in the new process's job
// list. False with the last error set when nothing was started,
// ERROR_NOT_SUPPORTED when the system has no job list for new processes.
bool create_process_born_in_job(HANDLE job, wchar_t* command_line, bool inherit_handles,
                                DWORD creation_flags, void* environment, const wchar_t* folder,
                                STARTUPINFOW* startup, PROCESS_INFORMATION* process);

// The same as the launcher uses it: the new process inside `job` from
// its birth. Where the system has no job list for new processes (before
// Windows 10) it is started suspended and assigned before its first
// instruction; a launcher killed in between leaves it suspended. A process
// that cannot be put into the job (none given, or one that the system's own
// job rules refuse) runs outside it: `*job_error` is then the reason, else 0.
// False with the last error set when nothing was started.
bool create_process_in_job(HANDLE job, wchar_t* command_line, bool inherit_handles,
                           DWORD creation_flags, void* environment, const wchar_t* folder,
                           STARTUPINFOW* startup, PROCESS_INFORMATION* process, DWORD* job_error);
