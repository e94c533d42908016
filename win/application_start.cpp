// The application start of gui_launcher. Java is not tied to the launcher's
// lifetime here (no job object): the launcher only waits in the background,
// logs Java's output, and explains a start failure or a FIPS failure.
#include "win/application_start.h"

#include <windows.h>
#include <stdio.h>

#include "common/java_version.h"
#include "win/profile.h"
#include "win_base/text.h"

#if LAUNCHER_APPLICATION_PROFILE

#include "common/restart_policy.h"
#include "provisioning/failure_report.h"
#include "win/command_line.h"
#include "win/entry.h"
#include "win/fips_message.h"
#include "win/jar_copy.h"
#include "win/java_process.h"
#include "win/log.h"
#include "win/progress.h"
#include "win/settings.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"

namespace {

constexpr uint64_t LOG_ROLL_LIMIT_NBYTES = 1048576;
constexpr uint32_t LOG_KEEP = 2;
constexpr size_t FIPS_TEXT_CAPACITY = 128; // the action and the box title

// The application start keeps its own log in the working folder; the
// log_file setting belongs to the service and console runs.
void open_application_log() {
    wchar_t folder[PATH_CAPACITY];
    resolve_path(settings.working_dir, L"logs", folder);
    CreateDirectoryW(folder, nullptr); // an existing folder is fine; a failure shows at open
    wchar_t path[PATH_CAPACITY];
    resolve_path(settings.working_dir, L"logs\\mavrotest_launcher.log", path);
    set_log_target(path, LOG_ROLL_LIMIT_NBYTES, LOG_KEEP);
    open_launcher_log();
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
    bool started = create_java_process(command_line, CREATE_UNICODE_ENVIRONMENT, &pipes, &process,
                                       &start_error);

    if (!started) {
        if (piped) CloseHandle(pipes.output_reader);
        static wchar_t error_text[512];
        copy_text(error_text, sizeof error_text / sizeof error_text[0],
                  system_error_text(start_error));
        static wchar_t text[START_FAILURE_TEXT_CAPACITY];
        compose_start_failure_text(text, START_FAILURE_TEXT_CAPACITY, last_provisioning_failure(),
                                   launcher_log.path, error_text, command_line);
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
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exit_code = 0;
    if (!GetExitCodeProcess(process.hProcess, &exit_code)) exit_code = 0;
    CloseHandle(process.hProcess);
    if (pump_thread) finish_output_pump(pump_thread);
    if (output_reader) CloseHandle(output_reader);
    delete_launcher_jar_copy();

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

void compose_start_failure_text(wchar_t* text, size_t capacity, const wchar_t* failure,
                                const wchar_t* log_path, const wchar_t* error_text,
                                const wchar_t* command_line) {
    if (failure[0])
        print_text(
            text, capacity,
            L"%ls could not start: this computer has no Java " MINIMUM_JAVA_TEXT L" or later, and "
            L"one could not be downloaded.\n\n%ls\n\nInstall Java " RECOMMENDED_JAVA_TEXT L" or "
            L"later, or put one in the Java folder next to this program. Details "
            L"are in %ls.",
            profile.product, failure, log_path);
    else
        print_text(text, capacity,
                   L"Could not start Java: %ls\n\n%ls\n\nInstall "
                   L"Java " RECOMMENDED_JAVA_TEXT L" or later, or "
                   L"put it in the Java folder next to this program.",
                   error_text, command_line);
}
