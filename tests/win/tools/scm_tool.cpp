// scm_tool: looks at services and processes the way the SCM and Windows
// see them, for scenarios that check what the launcher reports.
//
//   scm_tool query <service>            one status line (see print_status)
//   scm_tool watch <service> <ms>       a status line every 100 ms for ms
//   scm_tool control <service> <code>   ControlService; prints "ok" or
//                                            "error <n>", exit code = the error
//   scm_tool config <service>           account, binary path, display name,
//                                            description, failure actions
//   scm_tool start <service> [argument]   StartServiceW; "ok" or "error <n>"
//   scm_tool create <service> <binary>    a demand-start own-process service
//   scm_tool delete <service>
//   scm_tool kill <pid>                   TerminateProcess (cleans up after a test)
//   scm_tool alive <pid>                "alive" or "gone" (Windows pid)
//   scm_tool wait_gone <pid> <ms>       waits for the process to end;
//                                            exit code 0 when it has ended
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

static SC_HANDLE open_manager() {
    return OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
}

static void print_status(const SERVICE_STATUS_PROCESS& s) {
    printf("state=%lu win32=%lu specific=%lu checkpoint=%lu waithint=%lu pid=%lu controls=%lu\n",
           s.dwCurrentState, s.dwWin32ExitCode, s.dwServiceSpecificExitCode, s.dwCheckPoint,
           s.dwWaitHint, s.dwProcessId, s.dwControlsAccepted);
    fflush(stdout);
}

static int query(const wchar_t* name, DWORD watch_ms) {
    SC_HANDLE manager = open_manager();
    SC_HANDLE service = manager ? OpenServiceW(manager, name, SERVICE_QUERY_STATUS) : nullptr;
    if (service == nullptr) {
        printf("error %lu\n", GetLastError());
        return 1;
    }
    ULONGLONG until = GetTickCount64() + watch_ms;
    do {
        SERVICE_STATUS_PROCESS status = {};
        DWORD needed = 0;
        if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                  sizeof status, &needed)) {
            printf("error %lu\n", GetLastError());
            return 1;
        }
        print_status(status);
        if (watch_ms > 0) Sleep(100);
    } while (GetTickCount64() < until);
    return 0;
}

static int control(const wchar_t* name, DWORD code) {
    SC_HANDLE manager = open_manager();
    SC_HANDLE service = manager
                            ? OpenServiceW(manager, name,
                                           SERVICE_STOP | SERVICE_PAUSE_CONTINUE |
                                               SERVICE_INTERROGATE | SERVICE_USER_DEFINED_CONTROL)
                            : nullptr;
    if (service == nullptr) {
        printf("error %lu\n", GetLastError());
        return static_cast<int>(GetLastError());
    }
    SERVICE_STATUS status = {};
    if (!ControlService(service, code, &status)) {
        DWORD error = GetLastError();
        printf("error %lu\n", error);
        return static_cast<int>(error);
    }
    printf("ok\n");
    return 0;
}

static int config(const wchar_t* name) {
    SC_HANDLE manager = open_manager();
    SC_HANDLE service = manager ? OpenServiceW(manager, name, SERVICE_QUERY_CONFIG) : nullptr;
    if (service == nullptr) {
        printf("error %lu\n", GetLastError());
        return 1;
    }
    static BYTE buffer[65536];
    DWORD needed = 0;
    if (!QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer),
                             sizeof buffer, &needed)) {
        printf("error %lu\n", GetLastError());
        return 1;
    }
    auto* c = reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer);
    printf("account=%ls\nbinary=%ls\ndisplay=%ls\ntype=%lu\nstart=%lu\nerror_control=%lu\n",
           c->lpServiceStartName ? c->lpServiceStartName : L"", c->lpBinaryPathName,
           c->lpDisplayName, c->dwServiceType, c->dwStartType, c->dwErrorControl);
    if (QueryServiceConfig2W(service, SERVICE_CONFIG_DESCRIPTION, buffer, sizeof buffer, &needed)) {
        auto* d = reinterpret_cast<SERVICE_DESCRIPTIONW*>(buffer);
        printf("description=%ls\n", d->lpDescription ? d->lpDescription : L"");
    }
    if (QueryServiceConfig2W(service, SERVICE_CONFIG_FAILURE_ACTIONS, buffer, sizeof buffer,
                             &needed)) {
        auto* f = reinterpret_cast<SERVICE_FAILURE_ACTIONSW*>(buffer);
        printf("reset=%lu actions=%lu", f->dwResetPeriod, f->cActions);
        for (DWORD i = 0; i < f->cActions; i++)
            printf(" %d/%lu", static_cast<int>(f->lpsaActions[i].Type), f->lpsaActions[i].Delay);
        printf("\n");
    } else {
        printf("failure_actions_error=%lu\n", GetLastError());
    }
    if (QueryServiceConfig2W(service, SERVICE_CONFIG_PRESHUTDOWN_INFO, buffer, sizeof buffer,
                             &needed)) {
        printf("preshutdown=%lu\n",
               reinterpret_cast<SERVICE_PRESHUTDOWN_INFO*>(buffer)->dwPreshutdownTimeout);
    }
    return 0;
}

static int alive(DWORD pid, DWORD wait_ms, bool wait) {
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (process == nullptr) {
        printf("gone\n");
        return 0;
    }
    if (wait) WaitForSingleObject(process, wait_ms);
    DWORD code = 0;
    bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    printf(running ? "alive\n" : "gone\n");
    return running && wait ? 1 : 0;
}

static int start(const wchar_t* name, const wchar_t* argument) {
    SC_HANDLE manager = open_manager();
    SC_HANDLE service = manager ? OpenServiceW(manager, name, SERVICE_START) : nullptr;
    const wchar_t* arguments[1] = {argument};
    if (service == nullptr ||
        !StartServiceW(service, argument ? 1 : 0, argument ? arguments : nullptr)) {
        printf("error %lu\n", GetLastError());
        return 1;
    }
    printf("ok\n");
    return 0;
}

static int create(const wchar_t* name, const wchar_t* binary) {
    SC_HANDLE manager =
        OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
    SC_HANDLE service =
        manager ? CreateServiceW(manager, name, name, SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                 SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, binary, nullptr,
                                 nullptr, nullptr, nullptr, nullptr)
                : nullptr;
    if (service == nullptr) {
        printf("error %lu\n", GetLastError());
        return 1;
    }
    printf("ok\n");
    return 0;
}

static int remove(const wchar_t* name) {
    SC_HANDLE manager = open_manager();
    SC_HANDLE service = manager ? OpenServiceW(manager, name, DELETE) : nullptr;
    if (service == nullptr || !DeleteService(service)) {
        printf("error %lu\n", GetLastError());
        return 1;
    }
    printf("ok\n");
    return 0;
}

static int kill(DWORD pid) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (process == nullptr || !TerminateProcess(process, 1)) return 1;
    return 0;
}

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && wcscmp(argv[1], L"start") == 0)
        return start(argv[2], argc >= 4 ? argv[3] : nullptr);
    if (argc >= 4 && wcscmp(argv[1], L"create") == 0) return create(argv[2], argv[3]);
    if (argc >= 3 && wcscmp(argv[1], L"delete") == 0) return remove(argv[2]);
    if (argc >= 3 && wcscmp(argv[1], L"kill") == 0) return kill(wcstoul(argv[2], nullptr, 10));
    if (argc >= 3 && wcscmp(argv[1], L"query") == 0) return query(argv[2], 0);
    if (argc >= 4 && wcscmp(argv[1], L"watch") == 0)
        return query(argv[2], wcstoul(argv[3], nullptr, 10));
    if (argc >= 4 && wcscmp(argv[1], L"control") == 0)
        return control(argv[2], wcstoul(argv[3], nullptr, 10));
    if (argc >= 3 && wcscmp(argv[1], L"config") == 0) return config(argv[2]);
    if (argc >= 3 && wcscmp(argv[1], L"alive") == 0)
        return alive(wcstoul(argv[2], nullptr, 10), 0, false);
    if (argc >= 4 && wcscmp(argv[1], L"wait_gone") == 0)
        return alive(wcstoul(argv[2], nullptr, 10), wcstoul(argv[3], nullptr, 10), true);
    fprintf(stderr, "usage: scm_tool "
                    "query|watch|control|config|start|create|delete|kill|alive|wait_gone ...\n");
    return 2;
}
