// java_double: a stand-in for java.exe / javaw.exe that follows the launcher's
// Java child contract on command. Tests copy it to <home>\bin\java.exe (and
// javaw.exe) and steer it through files in its own folder, so it behaves the
// same whether a test, the console launcher or the service under the SCM
// starts it.
//
// Files in the executable's folder:
//   java_double.txt        instructions (read by every run; missing = exit 0)
//   java_double.args       appended: one line per run, the full command line
//                          (GetCommandLineW) as UTF-8
//   java_double.argv       appended per run:
//                            <<< run <n> pid <pid> [version]
//                            cwd <current directory>
//                            arg <argv[1]>  ... one line per argument
//                            >>>
//   java_double.runs       count of ordinary runs so far (-version runs are
//                          not counted)
//   java_double.grandchild appended: the pid of each grandchild started
//
// A run is a -version run when one of its arguments is exactly -version.
//
// Instruction lines: [selector] instruction [argument]
//   Selectors (optional):
//     version:      the line applies only to -version runs
//     run <n>:      the line applies only to the n-th ordinary run (1-based)
//     (none)        the line applies only to ordinary runs
//   Instructions, carried out in file order:
//     out <text>        write text and LF to standard output
//     err <text>        write text and LF to standard error
//     raw <text>        write text to standard output, no line end added
//     rawerr <text>     write text to standard error, no line end added
//       (text escapes: \n \r \t \\ \xHH)
//     flood <MiB>       write that many MiB of 64-byte lines to standard output
//     sleep <ms>        pause
//     hang              sleep for ever (ignores the end of its input)
//     wait_stdin [ms]   read standard input until it ends (or ms pass)
//     grandchild <ms>   start a copy of this program that sleeps ms, does not
//                       inherit handles, and record its pid
//     grandchild_inherit <ms>  the same, but it inherits the standard handles
//     env <NAME>        write "env NAME=value" or "env NAME unset" and LF to
//                       standard output, from its own environment
//     exit <code>       exit now (decimal, or hexadecimal with 0x)
//     exits <c1,c2,..>  exit with the n-th code on the n-th ordinary run; the
//                       last code repeats for later runs
//   At the end of the instructions the run exits with 0.
// Lines that are empty or start with # are ignored.
#include <windows.h>
#include <shellapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <string>

namespace {

std::wstring folder; // of the executable, with a trailing backslash

std::wstring in_folder(const wchar_t* name) {
    return folder + name;
}

std::string to_utf8(const wchar_t* text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n - 1));
    return out;
}

void append_file(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), FILE_APPEND_DATA,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

std::string read_file(const std::wstring& path) {
    std::string out;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return out;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got > 0)
        out.append(buffer, got);
    CloseHandle(h);
    return out;
}

void write_file(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

// Writes everything; a closed pipe ends the attempt quietly.
void write_handle(DWORD which, const char* bytes, size_t count) {
    HANDLE h = GetStdHandle(which);
    while (count > 0) {
        DWORD written = 0;
        DWORD piece = count > (1u << 20) ? (1u << 20) : static_cast<DWORD>(count);
        if (!WriteFile(h, bytes, piece, &written, nullptr) || written == 0) return;
        bytes += written;
        count -= written;
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == 'r') {
            out += '\r';
        } else if (e == 't') {
            out += '\t';
        } else if (e == 'x' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += e;
        }
    }
    return out;
}

DWORD parse_code(const std::string& text) {
    return static_cast<DWORD>(strtoul(text.c_str(), nullptr, 0));
}

DWORD WINAPI drain_stdin(void*) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    }
    return 0;
}

void start_grandchild(const std::string& ms, bool inherit) {
    wchar_t self[MAX_PATH * 4];
    GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
    wchar_t command[MAX_PATH * 4 + 64];
    _snwprintf(command, MAX_PATH * 4 + 64, L"\"%ls\" --java-double-grandchild %hs", self,
               ms.c_str());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(nullptr, command, nullptr, nullptr, inherit ? TRUE : FALSE,
                        CREATE_NO_WINDOW | CREATE_BREAKAWAY_FROM_JOB, nullptr, nullptr, &si, &pi) &&
        !CreateProcessW(nullptr, command, nullptr, nullptr, inherit ? TRUE : FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi))
        return;
    append_file(in_folder(L"java_double.grandchild"), std::to_string(pi.dwProcessId) + "\n");
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

void flood(unsigned long mebibytes) {
    static char block[65536];
    for (size_t i = 0; i < sizeof block; ++i)
        block[i] = (i % 64 == 63) ? '\n' : 'x';
    for (unsigned long i = 0; i < mebibytes * 16; ++i)
        write_handle(STD_OUTPUT_HANDLE, block, sizeof block);
}

// Carries out one instruction; returns true when the run ends with *code.
bool perform(const std::string& word, const std::string& argument, unsigned run, DWORD* code) {
    if (word == "out" || word == "err" || word == "raw" || word == "rawerr") {
        std::string text = unescape(argument);
        if (word == "out" || word == "err") text += '\n';
        DWORD which = (word == "err" || word == "rawerr") ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
        write_handle(which, text.data(), text.size());
    } else if (word == "flood") {
        flood(strtoul(argument.c_str(), nullptr, 10));
    } else if (word == "sleep") {
        Sleep(strtoul(argument.c_str(), nullptr, 10));
    } else if (word == "hang") {
        for (;;)
            Sleep(INFINITE);
    } else if (word == "wait_stdin") {
        HANDLE reader = CreateThread(nullptr, 0, drain_stdin, nullptr, 0, nullptr);
        if (reader) {
            DWORD ms = argument.empty() ? INFINITE : strtoul(argument.c_str(), nullptr, 10);
            WaitForSingleObject(reader, ms);
            CloseHandle(reader);
        }
    } else if (word == "grandchild" || word == "grandchild_inherit") {
        start_grandchild(argument, word == "grandchild_inherit");
    } else if (word == "env") {
        std::wstring name(argument.begin(), argument.end());
        static wchar_t value[32768];
        SetLastError(0);
        DWORD n = GetEnvironmentVariableW(name.c_str(), value, 32768);
        std::string text = "env " + argument +
                           (n == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND
                                ? std::string(" unset")
                                : "=" + to_utf8(n < 32768 ? value : L"")) +
                           "\n";
        write_handle(STD_OUTPUT_HANDLE, text.data(), text.size());
    } else if (word == "exit") {
        *code = parse_code(argument);
        return true;
    } else if (word == "exits") {
        // n-th ordinary run takes the n-th code; the last one repeats.
        unsigned index = 1;
        size_t start = 0;
        std::string chosen = argument;
        for (;;) {
            size_t comma = argument.find(',', start);
            chosen = argument.substr(start, comma == std::string::npos ? std::string::npos
                                                                       : comma - start);
            if (index >= run || comma == std::string::npos) break;
            start = comma + 1;
            ++index;
        }
        *code = parse_code(chosen);
        return true;
    }
    return false;
}

void record_run(int argc, wchar_t** argv, unsigned run, bool version) {
    std::string line = to_utf8(GetCommandLineW());
    append_file(in_folder(L"java_double.args"), line + "\n");
    wchar_t cwd[4096];
    DWORD n = GetCurrentDirectoryW(4096, cwd);
    if (n == 0 || n >= 4096) cwd[0] = 0;
    std::string entry = "<<< run " + std::to_string(run) + " pid " +
                        std::to_string(GetCurrentProcessId()) + (version ? " version" : "") +
                        "\ncwd " + to_utf8(cwd) + "\n";
    for (int i = 1; i < argc; ++i)
        entry += "arg " + to_utf8(argv[i]) + "\n";
    entry += ">>>\n";
    append_file(in_folder(L"java_double.argv"), entry);
}

} // namespace

int wmain() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc == 3 && wcscmp(argv[1], L"--java-double-grandchild") == 0) {
        Sleep(wcstoul(argv[2], nullptr, 10));
        return 0;
    }

    wchar_t self[4096];
    DWORD n = GetModuleFileNameW(nullptr, self, 4096);
    if (n == 0 || n >= 4096) return 99;
    folder.assign(self, n);
    folder.resize(folder.rfind(L'\\') + 1);

    bool version = false;
    for (int i = 1; argv && i < argc; ++i)
        if (wcscmp(argv[i], L"-version") == 0) version = true;

    unsigned run = 0;
    if (!version) {
        run = static_cast<unsigned>(
                  strtoul(read_file(in_folder(L"java_double.runs")).c_str(), nullptr, 10)) +
              1;
        write_file(in_folder(L"java_double.runs"), std::to_string(run) + "\n");
    }
    record_run(argv ? argc : 0, argv, run, version);

    std::string script = read_file(in_folder(L"java_double.txt"));
    size_t pos = 0;
    while (pos < script.size()) {
        size_t end = script.find('\n', pos);
        if (end == std::string::npos) end = script.size();
        std::string line = script.substr(pos, end - pos);
        pos = end + 1;
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#') continue;

        bool applies = !version;
        if (line.compare(0, 8, "version:") == 0) {
            applies = version;
            line.erase(0, 8);
        } else if (line.compare(0, 4, "run ") == 0) {
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            applies = !version && strtoul(line.c_str() + 4, nullptr, 10) == run;
            line.erase(0, colon + 1);
        }
        if (!applies) continue;
        size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        line.erase(0, first);
        size_t space = line.find(' ');
        std::string word = line.substr(0, space);
        std::string argument = space == std::string::npos ? std::string() : line.substr(space + 1);
        DWORD code = 0;
        if (perform(word, argument, run, &code)) return static_cast<int>(code);
    }
    return 0;
}
