// pump_probe: runs a program with its output going either through the output
// pump into a launcher log, or straight into a file, and prints how long the
// run took. Used by bench_output_pump.py.
//
//   pump_probe pump <log file> <command line>
//   pump_probe drain <file> <command line>     the pump with logging off
//   pump_probe direct <output file> <command line>
//
// Prints "ms=<elapsed> bytes=<size of the file afterwards>".
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

#include "win/log.h"
#include "win/output_pump.h"

static HANDLE start(wchar_t* command_line, HANDLE output) {
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = output;
    startup.hStdError = output;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, command_line, nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &process)) {
        fprintf(stderr, "CreateProcessW failed: %lu\n", GetLastError());
        return nullptr;
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

static unsigned long long file_size(const wchar_t* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: pump_probe pump|drain|direct <file> <command line>\n");
        return 2;
    }
    const wchar_t* file = argv[2];
    DeleteFileW(file);
    ULONGLONG started = GetTickCount64();
    if (wcscmp(argv[1], L"direct") == 0) {
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        HANDLE output = CreateFileW(file, GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        HANDLE process = start(argv[3], output);
        CloseHandle(output);
        if (process == nullptr) return 1;
        WaitForSingleObject(process, INFINITE);
    } else {
        // drain: the pump with logging off, which leaves the pipe's own cost
        if (wcscmp(argv[1], L"drain") != 0) {
            set_log_target(file, 0, 0);
            open_launcher_log();
        }
        SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
        HANDLE reader, writer;
        if (!CreatePipe(&reader, &writer, &inheritable, 0)) return 1;
        SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
        HANDLE process = start(argv[3], writer);
        CloseHandle(writer);
        if (process == nullptr) return 1;
        HANDLE pump = CreateThread(nullptr, 0, output_pump, reader, 0, nullptr);
        WaitForSingleObject(process, INFINITE);
        WaitForSingleObject(pump, INFINITE);
    }
    ULONGLONG elapsed = GetTickCount64() - started;
    printf("ms=%llu bytes=%llu\n", elapsed, file_size(file));
    return 0;
}
