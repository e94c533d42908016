// The application start of gui_launcher. Java is not tied to the launcher's
// lifetime here (no job object): the launcher only waits in the background,
// logs Java's output, and explains a start failure or a FIPS failure.
#include "win/application_start.h"

#include <windows.h>
#include <stdio.h>

#include "common/java_version.h"
#include "common/restart_policy.h"
#include "win/profile.h"
#include "win_base/paths.h"
#include "win_base/text.h"

#if LAUNCHER_APPLICATION_PROFILE

#include "common/own_java_names.h"
#include "provisioning/failure_report.h"
#include "provisioning/own_java_folder.h"
#include "provisioning/zip_inflate.h"
#include "win/command_line.h"
#include "win/entry.h"
#include "win/fips_message.h"
#include "win/jar_copy.h"
#include "win/java_process.h"
#include "win/log.h"
#include "win/per_user_folder.h"
#include "win/progress.h"
#include "win/settings.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"

namespace {

constexpr uint64_t LOG_ROLL_LIMIT_NBYTES = 1048576;
constexpr uint32_t LOG_KEEP = 2;
constexpr size_t FIPS_TEXT_CAPACITY = 128; // the action and the box title

// Opens logs\mavrotest_launcher.log below `folder`, making the logs folder
// (with `all_levels`, every missing folder above it too). 0 once open; else
// the error, with the folder or the file that could not be made in `failed`.
DWORD open_log_below(const wchar_t* folder, bool all_levels, wchar_t* failed) {
    wchar_t logs[PATH_CAPACITY];
    resolve_path(folder, L"logs", logs);
    DWORD folder_error = 0;
    if (all_levels ? !create_folder_levels(logs) : !CreateDirectoryW(logs, nullptr)) {
        folder_error = GetLastError();
        if (folder_error == ERROR_ALREADY_EXISTS) folder_error = 0;
    }
    wchar_t path[PATH_CAPACITY];
    resolve_path(folder, L"logs\\mavrotest_launcher.log", path);
    set_log_target(path, LOG_ROLL_LIMIT_NBYTES, LOG_KEEP);
    open_launcher_log();
    if (launcher_log.open_error == 0) return 0;
    // The file cannot be there when its folder could not be made: the
    // folder's error is the cause, not the open's "Path not found".
    copy_text(failed, PATH_CAPACITY, folder_error ? logs : path);
    return folder_error ? folder_error : launcher_log.open_error;
}

// The application start keeps its own log in the working folder; the
// log_file setting belongs to the service and console runs. A user who
// cannot write there gets it in a folder of that user's own, which says why.
void open_application_log() {
    wchar_t failed[PATH_CAPACITY];
    DWORD error = open_log_below(settings.working_dir, false, failed);
    wchar_t per_user[PATH_CAPACITY];
    if (error == 0 || !per_user_folder(per_user)) return;
    static wchar_t reason[512]; // the shared error text may change before it is logged
    copy_text(reason, sizeof reason / sizeof reason[0], system_error_text(error));
    wchar_t first[PATH_CAPACITY];
    copy_text(first, PATH_CAPACITY, failed);
    if (open_log_below(per_user, true, failed) != 0) return; // lines are dropped
    log_line(L"Can't write the log %ls: %ls%ls This log is kept here instead.", first, reason,
             sentence_stop(reason));
}

// Where this user could put a Java for the next start: L"" for the Java
// folder next to the program, the own-Java folder's Java when that is this
// user's own, null when this user can put one in neither.
const wchar_t* java_folder_hint(wchar_t* buffer) {
    DWORD error = 0;
    if (folder_is_writable(settings.working_dir, &error)) return L"";
    if (_wcsicmp(own_java_folder(), settings.working_dir) == 0) return nullptr;
    join_path(own_java_folder(), OWN_JAVA_FOLDER_WIDE.text, buffer);
    return buffer;
}

// The log's path for a message box: only a log that could be opened.
const wchar_t* written_log_path() {
    return launcher_log.open_error == 0 ? launcher_log.path : nullptr;
}

void show_error_box(const wchar_t* title, const wchar_t* text) {
    MessageBoxW(nullptr, text, title, MB_ICONERROR | MB_OK);
}

} // namespace

int run_application_start() {
    load_settings();
    open_application_log();
    static wchar_t text[PATH_CAPACITY];
    if (java_start_refusal(text, PATH_CAPACITY)) {
        log_line(L"%ls", text);
        show_error_box(profile.product, text);
        return 1;
    }

    static wchar_t command_line[JAVA_COMMAND_LINE_CAPACITY];
    prepare_java_command(true, command_line);
    close_progress(); // provisioning closes it itself; no window may stay while Java runs

    JavaPipes pipes;
    bool piped = create_java_pipes(false, &pipes);
    PROCESS_INFORMATION process;
    DWORD start_error = 0;
    bool started = create_java_process(command_line, 0, &pipes, &process, &start_error);

    if (!started) {
        if (piped) CloseHandle(pipes.output_reader);
        static wchar_t error_text[512];
        copy_text(error_text, sizeof error_text / sizeof error_text[0],
                  system_error_text(start_error));
        static wchar_t text[START_FAILURE_TEXT_CAPACITY];
        wchar_t hint[PATH_CAPACITY];
        StartFailure failure = {last_provisioning_failure(), written_log_path(),
                                java_folder_hint(hint), error_text, command_line};
        compose_start_failure_text(failure, text, START_FAILURE_TEXT_CAPACITY);
        log_line(L"Could not start Java: %ls (%ls)", error_text, command_line);
        delete_launcher_jar_copy();
        show_error_box(profile.product, text);
        return 1;
    }

    CloseHandle(process.hThread);
    HANDLE output_reader = pipes.output_reader;
    HANDLE pump_thread = nullptr;
    if (piped) {
        pump_thread = start_output_pump(output_reader);
        // Nobody reads a pipe without its pump: closing it keeps Java's
        // writes from blocking.
        if (!pump_thread) {
            CloseHandle(output_reader);
            output_reader = nullptr;
        }
    }
    ULONGLONG started_ms = GetTickCount64();
    WaitForSingleObject(process.hProcess, INFINITE);
    ULONGLONG run_ms = GetTickCount64() - started_ms;
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(process.hProcess, &exit_code)) exit_code = 0;
    CloseHandle(process.hProcess);
    if (pump_thread) finish_output_pump(pump_thread);
    if (output_reader) CloseHandle(output_reader);
    delete_launcher_jar_copy();

    if (exit_code != 0 && exit_code != JAVA_EXIT_FIPS)
        log_line(L"Java ended with exit code %lu after %I64u s", (unsigned long)exit_code,
                 (unsigned long long)(run_ms / 1000));
    if (failed_at_once(exit_code, run_ms)) {
        static wchar_t text[START_FAILURE_TEXT_CAPACITY];
        compose_early_exit_text(exit_code, command_line, written_log_path(), text,
                                START_FAILURE_TEXT_CAPACITY);
        show_error_box(profile.product, text);
        return 1;
    }
    if (exit_code != JAVA_EXIT_FIPS) return 0;
    wchar_t action[FIPS_TEXT_CAPACITY];
    print_text(action, L"start %ls again", profile.product);
    wchar_t title[FIPS_TEXT_CAPACITY];
    print_text(title, L"%ls: FIPS mode could not start", profile.product);
    static wchar_t message[FIPS_MESSAGE_CAPACITY];
    fips_failure_message(action, message);
    show_error_box(title, message);
    return JAVA_EXIT_FIPS;
}

#endif

bool failed_at_once(uint32_t exit_code, uint64_t run_ms) {
    return run_ms < EARLY_EXIT_MS && exit_code != 0 && exit_code != JAVA_EXIT_FIPS &&
           exit_code != JAVA_EXIT_RESTART;
}

void compose_start_failure_text(const StartFailure& failure, wchar_t* text, size_t capacity) {
    // Advice this user can follow, and a log that is there to read.
    wchar_t advice[PATH_CAPACITY + 64] = L"";
    const wchar_t* pronoun = failure.provisioning[0] ? L"one" : L"it";
    if (failure.java_folder && !failure.java_folder[0])
        print_text(advice, L", or put %ls in the Java folder next to this program", pronoun);
    else if (failure.java_folder)
        print_text(advice, L", or put %ls in %ls", pronoun, failure.java_folder);
    wchar_t details[PATH_CAPACITY + 32] = L"";
    if (failure.log_path) print_text(details, L" Details are in %ls.", failure.log_path);

    if (failure.provisioning[0])
        print_text(
            text, capacity,
            L"%ls could not start: this computer has no "
            L"Java " MINIMUM_JAVA_TEXT L" or later, and one could not be downloaded.\n\n%ls\n\n"
            L"Install Java " RECOMMENDED_JAVA_TEXT L" or later%ls.%ls",
            profile.product, failure.provisioning, advice, details);
    else
        print_text(text, capacity,
                   L"Could not start Java: %ls\n\n%ls\n\nInstall "
                   L"Java " RECOMMENDED_JAVA_TEXT L" or later%ls.",
                   failure.error_text, failure.command_line, advice);
}

void compose_early_exit_text(uint32_t exit_code, const wchar_t* command_line,
                             const wchar_t* log_path, wchar_t* text, size_t capacity) {
    wchar_t details[PATH_CAPACITY + 64];
    if (log_path)
        print_text(details, L"What Java wrote is in %ls.", log_path);
    else
        print_text(details, L"No log could be written, so what Java wrote is lost.");
    print_text(text, capacity,
               L"%ls stopped right after it started: Java ended with exit code %lu.\n\n%ls"
               L"\n\n%ls",
               profile.product, (unsigned long)exit_code, command_line, details);
}
