#include "provisioning/swap.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "common/swap_state.h"
#include "provisioning/discovery.h"
#include "provisioning/error_text.h"
#include "provisioning/failure_report.h"
#include "provisioning/host.h"
#include "provisioning/policy_marker.h"
#include "provisioning/whole_file.h"
#include "provisioning/working_folder.h"

namespace {

// Another process may still run from Java: give it about 30 seconds.
constexpr int MOVE_ASIDE_RETRIES = 30;
constexpr int MOVE_IN_RETRIES = 10;
constexpr DWORD RETRY_PAUSE_MS = 1000;

struct SwapFolders {
    wchar_t java[PATH_CAPACITY];
    wchar_t staged[PATH_CAPACITY];
    wchar_t old_java[PATH_CAPACITY];
    wchar_t bad_java[PATH_CAPACITY];
    wchar_t state_file[PATH_CAPACITY];
};

void locate(SwapFolders* f) {
    working_path(L"Java", f->java);
    working_path(L"Java.new", f->staged);
    working_path(L"Java.old", f->old_java);
    working_path(L"Java.bad", f->bad_java);
    working_path(L"Java.swap", f->state_file);
}

// A release value of a marker, or `fallback` when missing or empty.
void read_release(const wchar_t* folder, char* release, const char* fallback) {
    if (!read_marker_value(folder, "release", release, SWAP_RELEASE_CAPACITY) || !release[0])
        strcpy(release, fallback);
}

void write_state(const wchar_t* path, const SwapState& state) {
    char line[SWAP_LINE_CAPACITY];
    size_t size = format_swap_state(&state, line);
    write_whole_file(path, line, size); // unchecked: a lost state only ends the trial early
}

} // namespace

bool move_with_retries(const wchar_t* from, const wchar_t* to, int retries) {
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from, to, 0)) return true;
        if (attempt == retries) return false;
        DWORD error = GetLastError();
        provisioning_heartbeat();
        Sleep(RETRY_PAUSE_MS);
        SetLastError(error);
    }
}

void apply_staged_java() {
    SwapFolders f;
    locate(&f);
    char ready[MARKER_READY_CAPACITY];
    if (!read_marker_value(f.staged, "ready", ready, sizeof ready) || strcmp(ready, "1") != 0)
        return;

    SwapState state = {};
    read_release(f.staged, state.new_release, "?");
    strcpy(state.replaced_release, "none");

    if (is_existing_folder(f.old_java)) delete_tree(f.old_java);

    if (is_existing_folder(f.java)) {
        read_release(f.java, state.replaced_release, "unknown");
        if (!move_with_retries(f.java, f.old_java, MOVE_ASIDE_RETRIES)) {
            provisioning_log(
                L"MavroMFT's new Java (Temurin %hs) waits: %ls could not be moved aside "
                L"(%ls); a process may still run from it. The server tries again in its "
                L"next update window",
                state.new_release, f.java, system_error_text(GetLastError()));
            return;
        }
    }

    if (!move_with_retries(f.staged, f.java, MOVE_IN_RETRIES)) {
        DWORD error = GetLastError();
        if (is_existing_folder(f.old_java)) MoveFileExW(f.old_java, f.java, 0);
        provisioning_log(
            L"MavroMFT's new Java could not be put in place (%ls); the Java before it is used",
            system_error_text(error));
        return;
    }

    write_state(f.state_file, state);
    if (java_runs_here(f.java))
        provisioning_log(L"MavroMFT's own Java: Temurin %hs is put in place (before it: %hs)",
                         state.new_release, state.replaced_release);
    else
        take_back_new_java(L"it does not run here");
}

void count_swap_start() {
    SwapFolders f;
    locate(&f);
    size_t size = 0;
    char* text = read_whole_file(f.state_file, &size);
    if (!text) return;
    SwapState state;
    parse_swap_state(text, &state);
    free(text);
    if (count_trial_start(&state.start_count))
        take_back_new_java(L"it was started twice and the server never came up");
    else
        write_state(f.state_file, state);
}

void take_back_new_java(const wchar_t* reason) {
    SwapFolders f;
    locate(&f);
    if (is_existing_folder(f.bad_java)) delete_tree(f.bad_java);
    // Single attempts: when Java is still in use it stays, and with the state
    // file gone it is not counted again.
    MoveFileExW(f.java, f.bad_java, 0);
    if (is_existing_folder(f.old_java)) MoveFileExW(f.old_java, f.java, 0);
    DeleteFileW(f.state_file);
    provisioning_log(L"MavroMFT's new Java was taken back out (%ls); the Java before it is used",
                     reason);
}
