// Drives the elevated relaunch through its real mechanism (ShellExecuteExW
// "runas"), which a Wine process never takes on its own since Wine's tokens
// are always elevated.
//   relaunch_probe <program> <argument>...
// runs <program> with the arguments and --result-file, relays its lines and
// returns its exit code, exactly as a non-elevated launcher would.
#include <windows.h>

#include "win/entry.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 100;
    fill_program_paths(argv[1]);
    return relaunch_elevated(argc - 2, argv + 2);
}
