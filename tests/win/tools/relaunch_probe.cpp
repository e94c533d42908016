// Drives the elevated relaunch through its real mechanism (ShellExecuteExW
// "runas"), which a Wine process never takes on its own since Wine's tokens
// are always elevated.
//   relaunch_probe [--result-file <path>] <program> <argument>...
// runs <program> with the arguments and --result-file, relays its lines and
// returns its exit code, exactly as a non-elevated launcher would; with its own
// --result-file it is a caller that was given one.
#include <windows.h>

#include "win/console.h"
#include "win/entry.h"

int wmain(int argc, wchar_t** argv) {
    if (argc > 3 && wcscmp(argv[1], L"--result-file") == 0) {
        result_file = CreateFileW(argv[2], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        argc -= 2;
        argv += 2;
    }
    if (argc < 2) return 100;
    fill_program_paths(argv[1]);
    return relaunch_elevated(argc - 2, argv + 2);
}
