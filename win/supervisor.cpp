#include "win/supervisor.h"

#include <string.h>

#include "common/restart_policy.h"
#include "provisioning/failure_report.h"
#include "win/command_line.h"
#include "win/entry.h"
#include "win/fips_message.h"
#include "win/jar_copy.h"
#include "win/java_process.h"
#include "win/log.h"
#include "win/profile.h"
#include "win/service_events.h"
#include "win/service_report.h"
#include "win/service_status.h"
#include "win/settings.h"
#include "win/stop_owner.h"
#include "win/supervisor_java_start.h"
#include "win_base/child_in_job.h"
#include "win_base/error_text.h"

static wchar_t java_command_line[JAVA_COMMAND_LINE_CAPACITY];

static void log_settings_notes() {
    wchar_t* note = settings.settings_notes;
    while (*note != L'\0') {
        wchar_t* end = wcschr(note, L'\n');
        if (end != nullptr) *end = L'\0';
        log_line(L"%ls (%ls)", note, program_paths.settings_path);
        if (end == nullptr) break;
        note = end + 1;
    }
    settings.settings_notes[0] = L'\0';
}

DWORD finish_java_run(JavaRun* run) {
    DWORD exit_code = 1;
    GetExitCodeProcess(run->process, &exit_code);
    if (run->stdin_writer != nullptr) CloseHandle(run->stdin_writer);
    if (run->pump_thread != nullptr) finish_output_pump(run->pump_thread);
    CloseHandle(run->output_reader);
    CloseHandle(run->process);
    *run = JavaRun{};
    delete_launcher_jar_copy();
    return exit_code;
}

// Starts Java suspended with its pipes, inside the job from its birth,
// resumes it and starts the pump. False when nothing runs; the supervisor then returns 1.
static bool spawn_java(HANDLE job, JavaRun* run) {
    JavaPipes pipes;
    if (!create_java_pipes(true, &pipes)) {
        log_line(L"Can't create pipes for Java: %ls", system_error_text(GetLastError()));
        delete_launcher_jar_copy();
        return false;
    }
    log_line(L"Starting Java in %ls: %ls", settings.working_dir, java_command_line);
    PROCESS_INFORMATION process;
    DWORD error = 0;
    DWORD job_error = 0;
    if (!start_supervised_java(job, java_command_line, CREATE_NO_WINDOW | CREATE_SUSPENDED, &pipes,
                               &process, &error, &job_error)) {
        log_line(L"Can't start Java: %ls", system_error_text(error));
        CloseHandle(pipes.stdin_writer);
        CloseHandle(pipes.output_reader);
        delete_launcher_jar_copy();
        return false;
    }
    if (job != nullptr && job_error != 0)
        log_line(L"Can't tie Java to the launcher's lifetime: %ls", system_error_text(job_error));
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    run->process = process.hProcess;
    run->process_id = process.dwProcessId;
    run->stdin_writer = pipes.stdin_writer;
    run->output_reader = pipes.output_reader;
    run->pump_thread = start_output_pump(run->output_reader);
    if (run->pump_thread == nullptr) {
        log_line(L"Can't read Java's output: %ls", system_error_text(GetLastError()));
    }
    log_line(L"Java started, pid %lu", run->process_id);
    // A stop that came during the start has reported STOP_PENDING already.
    if (WaitForSingleObject(stop_event, 0) != WAIT_OBJECT_0)
        report_service_status(SERVICE_RUNNING, 0, 0, 0);
    return true;
}

// Whether a stop was requested before Java ended by itself.
static bool wait_for_end_or_stop(const JavaRun* run) {
    HANDLE ends[2] = {run->process, stop_event};
    // The process comes first: when both are signalled, its end wins.
    return WaitForMultipleObjects(2, ends, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

static void kill_java(const JavaRun* run, LONG seconds) {
    log_line(L"Java did not stop within %ld seconds; killing it", seconds);
    TerminateProcess(run->process, 1);
    WaitForSingleObject(run->process, KILL_WAIT_MS);
}

// The stop request: Java's input is closed, and Java gets the stop timeout in
// force to end, checked every STOP_POLL_MS, before it is killed.
static void stop_java(JavaRun* run) {
    LONG seconds = InterlockedCompareExchange(&current_stop_timeout, 0, 0);
    log_line(L"Stop requested: closing Java's input so it shuts down (allowing %ld seconds)",
             seconds);
    CloseHandle(run->stdin_writer);
    run->stdin_writer = nullptr;
    ULONGLONG asked_at = GetTickCount64();
    while (WaitForSingleObject(run->process, STOP_POLL_MS) == WAIT_TIMEOUT) {
        if (stop_timeout_passed(GetTickCount64() - asked_at, seconds)) {
            kill_java(run, seconds);
            break;
        }
        report_service_status(SERVICE_STOP_PENDING, 0, 0, STOP_PENDING_WAIT_HINT_MS);
    }
    DWORD exit_code = finish_java_run(run);
    log_line(L"Java stopped, exit code %lu", exit_code);
}

static DWORD report_fips_failure() {
    bool service = running_as_service();
    static wchar_t message[FIPS_MESSAGE_CAPACITY];
    fips_failure_message(service ? L"start the service again" : L"run it again", message);
    log_line(L"%ls", message);
    event_fips_refusal(message);
    return JAVA_EXIT_FIPS;
}

DWORD supervise_java() {
    ExitTimes exit_times;
    clear_exit_times(&exit_times);
    // Java is killed with the launcher however the launcher ends: the job's
    // last handle closes with the process. What Java starts itself breaks away.
    HANDLE job = create_lifetime_job(true); // lives as long as the process
    bool started = false;                   // a later start is a restart

    for (;;) {
        load_settings();
        log_settings_notes();
        wchar_t refusal[PATH_CAPACITY];
        if (java_start_refusal(refusal, PATH_CAPACITY)) {
            log_line(L"%ls", refusal);
            return 1;
        }
        prepare_java_command(false, java_command_line);
        event_no_own_java(last_provisioning_failure());
        // The stop is taken before it is looked for: a stop that comes after
        // the look finds a Java being started, which the supervisor stops
        // within the stop timeout while the watchdog leaves it alone. When the
        // watchdog has it, the launcher is ending and starts nothing. A stop
        // during the preparation (a download cut off, a wait for another
        // start) ends here, before a Java exists.
        if (!supervisor_takes_stop() || WaitForSingleObject(stop_event, 0) == WAIT_OBJECT_0) {
            log_line(L"Stop requested before Java started; not starting it");
            return 0;
        }

        JavaRun run = {};
        if (!spawn_java(job, &run)) return 1;
        if (!started) event_service_started(run.process_id);
        started = true;
        if (wait_for_end_or_stop(&run)) {
            stop_java(&run);
            return 0;
        }

        DWORD exit_code = finish_java_run(&run);
        // No Java runs until the next start takes the stop again.
        supervisor_returns_stop();
        switch (java_exit_action(exit_code)) {
        case JAVA_EXIT_STOP_FOR_GOOD:
            log_line(L"Java exited normally (code 0); stopping");
            return 0;
        case JAVA_EXIT_START_AGAIN:
            log_line(L"Java asked for a restart (exit code %d); starting it again",
                     static_cast<int>(JAVA_EXIT_RESTART));
            continue;
        case JAVA_EXIT_FIPS_FAILURE:
            return report_fips_failure();
        case JAVA_EXIT_UNEXPECTED:
            break;
        }

        int recent = record_unexpected_exit(&exit_times, GetTickCount64());
        log_line(L"Java exited unexpectedly with code %lu (0x%08lX)", exit_code, exit_code);
        if (recent >= RESTART_LIMIT) {
            log_line(L"Java exited unexpectedly %d times in %d minutes; giving up. Windows "
                     L"restarts the service per its recovery settings.",
                     RESTART_LIMIT, static_cast<int>(RESTART_WINDOW_MS / 60000));
            event_service_gave_up(exit_code);
            return exit_code;
        }
        log_line(L"Starting Java again in %d seconds (unexpected exit %d of %d allowed in %d "
                 L"minutes)",
                 static_cast<int>(RESTART_PAUSE_MS / 1000), recent, RESTART_LIMIT,
                 static_cast<int>(RESTART_WINDOW_MS / 60000));
        event_java_started_again(exit_code, recent);
        if (WaitForSingleObject(stop_event, RESTART_PAUSE_MS) == WAIT_OBJECT_0) {
            log_line(L"Stop requested while waiting; not starting Java again");
            return 0;
        }
        advance_exit_slot(&exit_times);
    }
}
