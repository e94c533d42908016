// Program entry of both Windows builds: paths, the result file, the commands.
#pragma once
#include <windows.h>
#include "win/settings.h"
#include "win_base/paths.h"

struct ProgramPaths {
    wchar_t executable_path[PATH_CAPACITY];
    wchar_t program_folder[PATH_CAPACITY]; // no trailing backslash
    wchar_t settings_path[PATH_CAPACITY];  // executable path with ".conf"
};

extern ProgramPaths program_paths;

// Fills program_paths as if the program ran from `executable_path`. The entry
// passes GetModuleFileNameW's answer; tests point the settings path elsewhere.
void fill_program_paths(const wchar_t* executable_path);

// Takes the process command line (GetCommandLineW) and returns the exit code.
int launcher_main();

void print_usage();

// Runs the program again with administrator rights and relays its output and
// exit code. `argv` holds the arguments after the program.
int relaunch_elevated(int argc, wchar_t** argv);
