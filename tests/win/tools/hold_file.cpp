// hold_file: keeps a file open without delete sharing, as a program that uses
// it does, so that it cannot be removed.
//
//   hold_file <path> <ms> [share]   opens the file for reading, prints "held",
//                                   waits ms, exits
//
// `share` names the sharing the handle allows with the letters r, w and d
// (FILE_SHARE_READ, _WRITE, _DELETE), or "-" for none; read alone by default.
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: hold_file <path> <ms> [share]\n");
        return 2;
    }
    DWORD share = argc == 4 ? 0 : FILE_SHARE_READ;
    for (const wchar_t* letter = argc == 4 ? argv[3] : L""; *letter; letter++) {
        if (*letter == L'r') share |= FILE_SHARE_READ;
        if (*letter == L'w') share |= FILE_SHARE_WRITE;
        if (*letter == L'd') share |= FILE_SHARE_DELETE;
    }
    HANDLE file = CreateFileW(argv[1], GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        printf("error %lu\n", GetLastError());
        return 1;
    }
    printf("held\n");
    fflush(stdout);
    Sleep(wcstoul(argv[2], nullptr, 10));
    CloseHandle(file);
    return 0;
}
