// Program entry: paths, the --result-file convention, the two-pass command
// loop, the elevated relaunch and the no-argument case.
#include "win/entry.h"

#include <bcrypt.h>
#include <objbase.h>
#include <shellapi.h>
#include <wchar.h>

#include "common/launcher_exit.h"
#include "win/account.h"
#include "win/application_start.h"
#include "win/checked_file.h"
#include "win/console.h"
#include "win/console_mode.h"
#include "win/elevation.h"
#include "win/profile.h"
#include "win/service_commands.h"
#include "win/service_runtime.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"
#include "win_base/text.h"

ProgramPaths program_paths;

namespace {

constexpr int PARAMETERS_CAPACITY = 32768;
constexpr DWORD RELAY_CHUNK = 4096;

// The relaunch's result file is named "mvt-relaunch-<32 hex digits>.tmp" in
// the temp folder. That name also tells the elevated copy that it is one: a
// copy that is still not elevated must not ask again, or a standard user with
// UAC turned off gets an endless chain of relaunches. A caller who names its
// own result file so only keeps the program from relaunching.
const wchar_t RELAUNCH_FILE_PREFIX[] = L"mvt-relaunch-";
constexpr int RANDOM_NAME_BYTES = 16;
constexpr int RELAUNCH_FILE_ATTEMPTS = 8; // new random names after a name that was taken

// Set when the result file's name marks this run as the elevated copy.
bool relaunched = false;

int run_version(int, wchar_t**) {
    console_print(L"%ls", LAUNCHER_VERSION);
    return LAUNCHER_EXIT_OK;
}

int run_help(int, wchar_t**) {
    print_usage();
    return LAUNCHER_EXIT_OK;
}

int run_install(int, wchar_t**) {
    return install_service();
}
int run_uninstall(int, wchar_t**) {
    return uninstall_service();
}
int run_start(int, wchar_t**) {
    return start_stop_restart(false, true);
}
int run_stop(int, wchar_t**) {
    return start_stop_restart(true, false);
}
int run_restart(int, wchar_t**) {
    return start_stop_restart(true, true);
}
int run_status(int, wchar_t**) {
    return print_service_status();
}
struct Command;
const Command* find_command(const wchar_t* word);

// The password file is the word after the account, unless the account needs
// none and that word is a command (or there is none). A file given for such
// an account is taken as the file, so that set-user refuses it by name.
int set_user_parameters(int left, wchar_t** rest) {
    if (left >= 1 && account_needs_no_password(rest[0]) && (left == 1 || find_command(rest[1])))
        return 1;
    return 2;
}
int run_set_user(int count, wchar_t** parameters) {
    return set_service_account(parameters[0], count == 2 ? parameters[1] : nullptr);
}
int run_console(int, wchar_t**) {
    return run_console_mode();
}

// One row per command word (compared ignoring case).
//   elevated:   the first pass relaunches with administrator rights unless the
//               token is elevated already
//   checked:    the first pass requires the settings file and its service_name
//   parameters: words after it that the command consumes; with fewer left the
//               word counts as unknown
//   count:      when set, gives `parameters` from the words left instead
//   last:       ends the command loop whatever follows
//   path:       the parameter (1 for the first) that names a file, or 0; the
//               relaunch makes it absolute, since the elevated copy starts
//               in the program folder and would read another file there
//   run:        gets the number of its parameters and a pointer to them,
//               returns a LauncherExit or the elevated copy's exit code
// A new command is its handler's #include above and one row here. Words
// without a row are unknown commands.
struct Command {
    const wchar_t* word;
    bool elevated;
    bool checked;
    int parameters;
    bool last;
    int path;
    int (*run)(int count, wchar_t** parameters);
    int (*count)(int left, wchar_t** rest);
};

const Command commands[] = {
    {L"install", true, true, 0, false, 0, run_install, nullptr},
    {L"uninstall", true, true, 0, false, 0, run_uninstall, nullptr},
    {L"start", true, true, 0, false, 0, run_start, nullptr},
    {L"stop", true, true, 0, false, 0, run_stop, nullptr},
    {L"restart", true, true, 0, false, 0, run_restart, nullptr},
    {L"status", false, false, 0, false, 0, run_status, nullptr},
    {L"set-user", true, true, 2, false, 2, run_set_user, set_user_parameters},
    {L"console", false, false, 0, true, 0, run_console, nullptr},
    {L"version", false, false, 0, false, 0, run_version, nullptr},
    {L"help", false, false, 0, false, 0, run_help, nullptr},
};

const Command* find_command(const wchar_t* word) {
    for (const Command& command : commands) {
        if (_wcsicmp(command.word, word) == 0) return &command;
    }
    return nullptr;
}

int parameter_count(const Command* command, int left, wchar_t** rest) {
    return command->count ? command->count(left, rest) : command->parameters;
}

int dispatch_commands(int count, wchar_t** words) {
    load_settings();
    for (int i = 0; i < count; i++) {
        const Command* command = find_command(words[i]);
        if (command && command->elevated && !token_is_elevated()) {
            if (!relaunched) return relaunch_elevated(count, words);
            console_print(L"Administrator rights could not be obtained.");
            return LAUNCHER_EXIT_ERROR;
        }
        if (command && !command->checked) continue;
        if (!settings.found) {
            console_print(L"Missing %ls.", program_paths.settings_path);
            return LAUNCHER_EXIT_ERROR;
        }
        // The name was too long to be used; without this line it would read as missing.
        if (is_over_long_setting(L"service_name")) {
            console_print(L"%ls has a service_name longer than 255 characters.",
                          program_paths.settings_path);
            return LAUNCHER_EXIT_ERROR;
        }
        if (!settings.service_name[0]) {
            console_print(L"%ls has no service_name.", program_paths.settings_path);
            return LAUNCHER_EXIT_ERROR;
        }
    }

    for (int i = 0; i < count; i++) {
        const Command* command = find_command(words[i]);
        int parameters = command ? parameter_count(command, count - 1 - i, words + i + 1) : 0;
        if (!command || count - 1 - i < parameters) {
            console_print(L"Unknown command: %ls", words[i]);
            print_usage();
            return LAUNCHER_EXIT_ERROR;
        }
        int result = command->run(parameters, words + i + 1);
        if (result != 0 || command->last) return result;
        i += parameters;
    }
    return LAUNCHER_EXIT_OK;
}

int run_without_arguments() {
    static wchar_t own_process_service[] = L"";
    SERVICE_TABLE_ENTRYW table[] = {{own_process_service, service_entry}, {nullptr, nullptr}};
    if (StartServiceCtrlDispatcherW(table)) return LAUNCHER_EXIT_OK;
    if (GetLastError() != ERROR_FAILED_SERVICE_CONTROLLER_CONNECT) return LAUNCHER_EXIT_ERROR;
        // A user started the program.
#if LAUNCHER_APPLICATION_PROFILE
    return run_application_start();
#else
    load_settings();
    print_usage();
    return LAUNCHER_EXIT_ERROR;
#endif
}

// Reads the file through the handle that made it, from its start.
void relay_file_to_output(HANDLE file) {
    HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    char chunk[RELAY_CHUNK];
    DWORD count = 0;
    while (ReadFile(file, chunk, sizeof chunk, &count, nullptr) && count > 0) {
        DWORD written = 0;
        if (output != nullptr && output != INVALID_HANDLE_VALUE)
            WriteFile(output, chunk, count, &written, nullptr);
        // A caller that was itself given a result file (the GUI build has no
        // standard output) would otherwise lose the elevated run's lines.
        if (result_file != INVALID_HANDLE_VALUE)
            WriteFile(result_file, chunk, count, &written, nullptr);
    }
}

// Makes the relaunch's result file under a random name that nobody can have
// taken before (CREATE_NEW). The caller keeps this handle without delete
// sharing while it waits, so no other process can rename, delete or swap the
// file for a link, and relays it through the same handle. The handle has no
// DELETE access itself, or the elevated copy would have to share delete to
// open the file. INVALID_HANDLE_VALUE with the last error set when no file
// could be made.
HANDLE create_relaunch_file(wchar_t* path) {
    wchar_t folder[PATH_CAPACITY];
    DWORD folder_length = GetTempPathW(PATH_CAPACITY, folder);
    if (folder_length == 0) return INVALID_HANDLE_VALUE;
    if (folder_length >= (DWORD)PATH_CAPACITY) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return INVALID_HANDLE_VALUE;
    }
    for (int attempt = 0; attempt < RELAUNCH_FILE_ATTEMPTS; attempt++) {
        unsigned char random[RANDOM_NAME_BYTES];
        if (!BCRYPT_SUCCESS(
                BCryptGenRandom(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
            SetLastError(ERROR_GEN_FAILURE);
            return INVALID_HANDLE_VALUE;
        }
        wchar_t name[64];
        copy_text(name, 64, RELAUNCH_FILE_PREFIX);
        for (unsigned char byte : random) {
            wchar_t digits[3];
            print_text(digits, L"%02x", byte);
            append_text(name, 64, digits);
        }
        append_text(name, 64, L".tmp");
        copy_text(path, PATH_CAPACITY, folder);
        if (append_text(path, PATH_CAPACITY, name) != folder_length + wcslen(name)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return file;
    }
    return INVALID_HANDLE_VALUE;
}

// Closes the relaunch's file and deletes it: the file at `path` is opened again
// for deletion, following no link, and deleted only when it is the same file.
void discard_relaunch_file(HANDLE file, const wchar_t* path) {
    BY_HANDLE_FILE_INFORMATION held = {};
    bool known = GetFileInformationByHandle(file, &held) != FALSE;
    CloseHandle(file);
    if (!known) return;
    HANDLE again = CreateFileW(path, DELETE | FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (again == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION found = {};
    if (GetFileInformationByHandle(again, &found) &&
        found.dwVolumeSerialNumber == held.dwVolumeSerialNumber &&
        found.nFileIndexHigh == held.nFileIndexHigh && found.nFileIndexLow == held.nFileIndexLow)
        delete_through_handle(again);
    CloseHandle(again);
}

bool is_relaunch_file(const wchar_t* path) {
    const wchar_t* name = wcsrchr(path, L'\\');
    name = name ? name + 1 : path;
    size_t prefix_length = wcslen(RELAUNCH_FILE_PREFIX);
    return _wcsnicmp(name, RELAUNCH_FILE_PREFIX, prefix_length) == 0;
}

// The elevated copy writes to the path it was given, which a standard user
// may have chosen or swapped: it writes only to a checked file, emptied
// through the checked handle. Returns false (message printed) when the file
// is refused; a file that cannot be opened or made at all leaves the
// program without a result file, as ever.
bool open_result_file(const wchar_t* path) {
    // Without delete sharing no other process can rename or delete a name of
    // the file between the open and the check, nor after it.
    CheckedFile file = open_checked_file(path, GENERIC_WRITE, FILE_SHARE_READ, true);
    if (file.check == FileCheck::unopened) return true;
    if (file.check != FileCheck::usable) {
        console_print(L"Can't use %ls as the result file: %ls", path, file_check_reason(file));
        return false;
    }
    if (!SetEndOfFile(file.handle)) {
        console_print(L"Can't empty the result file %ls: %ls", path,
                      system_error_text(GetLastError()));
        CloseHandle(file.handle);
        return false;
    }
    result_file = file.handle;
    return true;
}

// Which arguments are path parameters, found as the command loop finds a
// command's parameters.
void find_path_arguments(int argc, wchar_t** argv, bool* is_path) {
    for (int i = 0; i < argc; i++)
        is_path[i] = false;
    for (int i = 0; i < argc; i++) {
        const Command* command = find_command(argv[i]);
        if (!command) continue;
        int parameters = parameter_count(command, argc - 1 - i, argv + i + 1);
        if (argc - 1 - i < parameters) continue;
        if (command->path && command->path <= parameters) is_path[i + command->path] = true;
        i += parameters;
    }
}

// The elevated copy starts in the program folder: a relative path argument is
// made absolute against this copy's current folder, so both mean one file.
// False when the full path does not fit; *fits turns false when the command
// line is full.
bool append_argument(wchar_t* parameters, const wchar_t* argument, bool is_path, bool* fits) {
    if (!is_path || !argument[0]) { // an empty one names no file here either
        *fits = append_quoted_argument(parameters, PARAMETERS_CAPACITY, argument) && *fits;
        return true;
    }
    wchar_t full[PATH_CAPACITY];
    DWORD length = GetFullPathNameW(argument, PATH_CAPACITY, full, nullptr);
    if (length == 0 || length >= (DWORD)PATH_CAPACITY) return false;
    *fits = append_quoted_argument(parameters, PARAMETERS_CAPACITY, full) && *fits;
    return true;
}

} // namespace

void fill_program_paths(const wchar_t* executable_path) {
    copy_text(program_paths.executable_path, PATH_CAPACITY, executable_path);
    copy_text(program_paths.program_folder, PATH_CAPACITY, executable_path);
    wchar_t* slash = wcsrchr(program_paths.program_folder, L'\\');
    if (slash)
        *slash = 0;
    else
        program_paths.program_folder[0] = 0;

    copy_text(program_paths.settings_path, PATH_CAPACITY, executable_path);
    wchar_t* dot = wcsrchr(program_paths.settings_path, L'.');
    slash = wcsrchr(program_paths.settings_path, L'\\');
    if (dot && (!slash || dot > slash)) *dot = 0;
    append_text(program_paths.settings_path, PATH_CAPACITY, L".conf");
}

void print_usage() {
    console_print(profile.usage_header, LAUNCHER_VERSION, program_paths.settings_path);
    console_print(L"");
    console_print(L"  install          register the %ls service (updates it if it exists)",
                  settings.service_name[0] ? settings.service_name : L"configured");
    console_print(L"  uninstall        stop and remove it");
    console_print(L"  start | stop | restart | status");
    console_print(
        L"  set-user <DOMAIN\\user> <password file>   run it as that account (the file is "
        L"deleted after reading)");
    console_print(L"  set-user NT SERVICE\\<service> | NT AUTHORITY\\LocalService | "
                  L"NT AUTHORITY\\NetworkService | DOMAIN\\<gMSA>$   the same, without a "
                  L"password file");
    console_print(L"  console          run Java in this window, logging to the screen and %ls; "
                  L"Ctrl+C stops it",
                  settings.log_file);
    console_print(L"");
    console_print(
        L"Several commands can be given at once, e.g. \"install start\". Exit code 0 = OK, "
        L"1 = error, 2 = UAC declined, 3 = not installed.");
}

int relaunch_elevated(int argc, wchar_t** argv) {
    static wchar_t parameters[PARAMETERS_CAPACITY];
    static bool is_path[PARAMETERS_CAPACITY / 2]; // every argument takes at least two units
    parameters[0] = 0;
    bool fits = argc <= PARAMETERS_CAPACITY / 2;
    if (fits) find_path_arguments(argc, argv, is_path);
    for (int i = 0; fits && i < argc; i++) {
        // The path is not shown: it may be the password, typed in its place.
        if (!append_argument(parameters, argv[i], is_path[i], &fits)) {
            console_print(L"Can't run as administrator: %ls",
                          L"a file's full path would be longer than 4095 characters");
            return LAUNCHER_EXIT_ERROR;
        }
    }

    wchar_t temp_path[PATH_CAPACITY];
    HANDLE temp_file = create_relaunch_file(temp_path);
    if (temp_file == INVALID_HANDLE_VALUE) {
        console_print(L"Can't create a temp file: %ls", system_error_text(GetLastError()));
        return LAUNCHER_EXIT_ERROR;
    }
    fits = append_quoted_argument(parameters, PARAMETERS_CAPACITY, L"--result-file") && fits;
    fits = append_quoted_argument(parameters, PARAMETERS_CAPACITY, temp_path) && fits;
    // A cut line would run the elevated copy with other arguments, or with a
    // cut --result-file that is no longer this file.
    if (!fits) {
        discard_relaunch_file(temp_file, temp_path);
        console_print(L"Can't run as administrator: %ls",
                      L"the command line would be longer than 32767 characters");
        return LAUNCHER_EXIT_ERROR;
    }

    HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SHELLEXECUTEINFOW request = {};
    request.cbSize = sizeof request;
    request.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
    request.lpVerb = L"runas";
    request.lpFile = program_paths.executable_path;
    request.lpParameters = parameters;
    request.lpDirectory = program_paths.program_folder;
    request.nShow = SW_HIDE;
    BOOL started = ShellExecuteExW(&request);
    DWORD error = GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();

    if (!started) {
        discard_relaunch_file(temp_file, temp_path);
        ElevatedRun refused = {false, error == ERROR_CANCELLED, false, 0};
        if (refused.declined)
            console_print(L"Administrator approval was declined.");
        else
            console_print(L"Can't run as administrator: %ls", system_error_text(error));
        return elevated_run_exit_code(refused);
    }
    ElevatedRun run = {true, false, false, 0};
    if (request.hProcess) {
        WaitForSingleObject(request.hProcess, INFINITE);
        DWORD exit_code = 0;
        run.exit_code_known = GetExitCodeProcess(request.hProcess, &exit_code) != 0;
        run.exit_code = exit_code;
        CloseHandle(request.hProcess);
    }
    relay_file_to_output(temp_file);
    discard_relaunch_file(temp_file, temp_path);
    return elevated_run_exit_code(run);
}

int launcher_main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv) return LAUNCHER_EXIT_ERROR;
    wchar_t executable[PATH_CAPACITY];
    DWORD length = GetModuleFileNameW(nullptr, executable, PATH_CAPACITY);
    if (length >= (DWORD)PATH_CAPACITY) length = PATH_CAPACITY - 1;
    executable[length] = 0;
    fill_program_paths(executable);

    if (argc > 2 && _wcsicmp(argv[argc - 2], L"--result-file") == 0) {
        if (!open_result_file(argv[argc - 1])) {
            LocalFree(argv);
            return LAUNCHER_EXIT_ERROR;
        }
        relaunched = is_relaunch_file(argv[argc - 1]);
        argc -= 2;
    }
    int exit_code = argc > 1 ? dispatch_commands(argc - 1, argv + 1) : run_without_arguments();
    if (result_file != INVALID_HANDLE_VALUE) {
        CloseHandle(result_file);
        result_file = INVALID_HANDLE_VALUE;
    }
    LocalFree(argv);
    return exit_code;
}
