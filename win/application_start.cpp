// The application start of gui_launcher. Java is not tied to the launcher's
// lifetime here (no job object): the launcher only waits in the background,
// logs Java's output, and explains a start failure or a FIPS failure.
#include "win/application_start.h"

#include <windows.h>
#include <stdio.h>

#include "win/profile.h"

#if LAUNCHER_APPLICATION_PROFILE

#include "provisioning/failure_report.h"
#include "win/command_line.h"
#include "win/console.h"
#include "win/fips_message.h"
#include "win/log.h"
#include "win/output_pump.h"
#include "win/progress.h"
#include "win/settings.h"

namespace {

constexpr uint64_t LOG_ROLL_LIMIT_NBYTES = 1048576;
constexpr uint32_t LOG_KEEP = 2;
constexpr DWORD PUMP_WAIT_MS = 2000;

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

// A process that Java started may hold the pipe open after Java ended: the
// pump's read is then cut off.
void finish_pump(HANDLE pump_thread) {
    if (WaitForSingleObject(pump_thread, PUMP_WAIT_MS) == WAIT_TIMEOUT) {
        CancelSynchronousIo(pump_thread);
        WaitForSingleObject(pump_thread, PUMP_WAIT_MS);
    }
    CloseHandle(pump_thread);
}

void show_error_box(const wchar_t* title, const wchar_t* text) {
    MessageBoxW(nullptr, text, title, MB_ICONERROR | MB_OK);
}

} // namespace

int run_application_start() {
    load_settings();
    open_application_log();

    static wchar_t command_line[JAVA_COMMAND_LINE_CAPACITY];
    prepare_java_command(true, command_line);
    close_progress(); // provisioning closes it itself; no window may stay while Java runs

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE output_reader = nullptr, output_writer = nullptr;
    bool piped = CreatePipe(&output_reader, &output_writer, &inheritable, 0);
    if (piped) SetHandleInformation(output_reader, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    if (piped) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = output_writer;
        startup.hStdError = output_writer;
    }
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessW(nullptr, command_line, nullptr, nullptr, piped ? TRUE : FALSE,
                                  CREATE_UNICODE_ENVIRONMENT, nullptr, settings.working_dir,
                                  &startup, &process);
    DWORD start_error = GetLastError();

    if (!started) {
        if (piped) {
            CloseHandle(output_reader);
            CloseHandle(output_writer);
        }
        static wchar_t error_text[512];
        _snwprintf(error_text, 512, L"%ls", system_error_text(start_error));
        error_text[511] = 0;
        static wchar_t text[START_FAILURE_TEXT_CAPACITY];
        compose_start_failure_text(text, START_FAILURE_TEXT_CAPACITY, last_provisioning_failure(),
                                   launcher_log.path, error_text, command_line);
        log_line(L"Could not start Java: %ls (%ls)", error_text, command_line);
        delete_launcher_jar_copy();
        show_error_box(profile.product, text);
        return 1;
    }

    CloseHandle(process.hThread);
    HANDLE pump_thread = nullptr;
    if (piped) {
        CloseHandle(output_writer);
        pump_thread = CreateThread(nullptr, 0, output_pump, output_reader, 0, nullptr);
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
    if (pump_thread) finish_pump(pump_thread);
    if (output_reader) CloseHandle(output_reader);
    delete_launcher_jar_copy();

    if (exit_code != 78) return 0;
    static wchar_t message[FIPS_MESSAGE_CAPACITY];
    fips_failure_message(L"start MavroTest again", message);
    show_error_box(L"MavroTest: FIPS mode could not start", message);
    return 78;
}

#endif

void compose_start_failure_text(wchar_t* text, size_t capacity, const wchar_t* failure,
                                const wchar_t* log_path, const wchar_t* error_text,
                                const wchar_t* command_line) {
    if (capacity == 0) return;
    int written;
    if (failure[0])
        written = _snwprintf(text, capacity - 1,
                             L"MavroTest could not start: this computer has no Java 21 or later, "
                             L"and one could not be downloaded.\n\n%ls\n\nInstall Java 25 or "
                             L"later, or put one in the Java folder next to this program. Details "
                             L"are in %ls.",
                             failure, log_path);
    else
        written = _snwprintf(text, capacity - 1,
                             L"Could not start Java: %ls\n\n%ls\n\nInstall Java 25 or later, or "
                             L"put it in the Java folder next to this program.",
                             error_text, command_line);
    text[written < 0 || (size_t)written >= capacity - 1 ? capacity - 1 : (size_t)written] = 0;
}
