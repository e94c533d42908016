// processes_of: the Windows pids of the running processes started from one
// executable, one per line, so that a test can see that none outlived the
// launcher (other tests' doubles run from other folders).
//
//   processes_of <full path of the .exe>
#include <windows.h>
#include <tlhelp32.h>
#include <stdio.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: processes_of <exe path>\n");
        return 2;
    }
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        printf("error %lu\n", GetLastError());
        return 1;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process == nullptr) continue;
        wchar_t image[MAX_PATH * 4];
        DWORD size = MAX_PATH * 4;
        DWORD code = 0;
        if (QueryFullProcessImageNameW(process, 0, image, &size) &&
            CompareStringOrdinal(image, -1, argv[1], -1, TRUE) == CSTR_EQUAL &&
            GetExitCodeProcess(process, &code) && code == STILL_ACTIVE)
            printf("%lu\n", entry.th32ProcessID);
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return 0;
}
