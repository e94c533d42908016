#include "win_base/child_in_job.h"

namespace {

// One attribute: room for the list's header and one entry (48 bytes on
// Windows 10 and Wine 8).
constexpr SIZE_T ATTRIBUTE_LIST_BYTES = 128;

bool create_plain(wchar_t* command_line, bool inherit_handles, DWORD creation_flags,
                  void* environment, const wchar_t* folder, STARTUPINFOW* startup,
                  PROCESS_INFORMATION* process) {
    return CreateProcessW(nullptr, command_line, nullptr, nullptr, inherit_handles ? TRUE : FALSE,
                          creation_flags, environment, folder, startup, process) != FALSE;
}

// The older form: suspended, assigned, then resumed unless the caller asked
// for it suspended.
bool create_then_assign(HANDLE job, wchar_t* command_line, bool inherit_handles,
                        DWORD creation_flags, void* environment, const wchar_t* folder,
                        STARTUPINFOW* startup, PROCESS_INFORMATION* process, DWORD* job_error) {
    if (!create_plain(command_line, inherit_handles, creation_flags | CREATE_SUSPENDED, environment,
                      folder, startup, process))
        return false;
    if (!AssignProcessToJobObject(job, process->hProcess)) *job_error = GetLastError();
    if (!(creation_flags & CREATE_SUSPENDED)) ResumeThread(process->hThread);
    return true;
}

} // namespace

HANDLE create_lifetime_job(bool children_may_leave) {
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (children_may_leave)
        limits.BasicLimitInformation.LimitFlags |= JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        DWORD error = GetLastError();
        CloseHandle(job);
        SetLastError(error);
        return nullptr;
    }
    return job;
}

bool create_process_born_in_job(HANDLE job, wchar_t* command_line, bool inherit_handles,
                                DWORD creation_flags, void* environment, const wchar_t* folder,
                                STARTUPINFOW* startup, PROCESS_INFORMATION* process) {
    *process = PROCESS_INFORMATION{};
    alignas(8) BYTE list_bytes[ATTRIBUTE_LIST_BYTES];
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes);
    SIZE_T size = sizeof list_bytes;
    HANDLE jobs[1] = {job};
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    if (!UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_JOB_LIST, jobs, sizeof jobs,
                                   nullptr, nullptr)) {
        DeleteProcThreadAttributeList(list);
        SetLastError(ERROR_NOT_SUPPORTED);
        return false;
    }
    STARTUPINFOEXW extended = {};
    extended.StartupInfo = *startup;
    extended.StartupInfo.cb = sizeof extended;
    extended.lpAttributeList = list;
    bool created =
        create_plain(command_line, inherit_handles, creation_flags | EXTENDED_STARTUPINFO_PRESENT,
                     environment, folder, &extended.StartupInfo, process);
    DWORD error = GetLastError();
    DeleteProcThreadAttributeList(list);
    SetLastError(error);
    return created;
}

bool create_process_in_job(HANDLE job, wchar_t* command_line, bool inherit_handles,
                           DWORD creation_flags, void* environment, const wchar_t* folder,
                           STARTUPINFOW* startup, PROCESS_INFORMATION* process, DWORD* job_error) {
    *process = PROCESS_INFORMATION{};
    *job_error = 0;
    if (job == nullptr) {
        *job_error = ERROR_INVALID_HANDLE;
        return create_plain(command_line, inherit_handles, creation_flags, environment, folder,
                            startup, process);
    }
    if (create_process_born_in_job(job, command_line, inherit_handles, creation_flags, environment,
                                   folder, startup, process))
        return true;
    DWORD error = GetLastError();
    if (error == ERROR_NOT_SUPPORTED)
        return create_then_assign(job, command_line, inherit_handles, creation_flags, environment,
                                  folder, startup, process, job_error);
    // The system's own rules may refuse the job (a launcher inside a job of
    // its own that allows no other): then Java runs as before, outside it.
    if (error != ERROR_ACCESS_DENIED) {
        SetLastError(error);
        return false;
    }
    *job_error = error;
    return create_plain(command_line, inherit_handles, creation_flags, environment, folder, startup,
                        process);
}
