#include "provisioning/swap.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

#include "common/own_java_names.h"
#include "common/swap_state.h"
#include "common/swap_table.h"
#include "provisioning/delete_tree.h"
#include "provisioning/discovery.h"
#include "provisioning/failure_report.h"
#include "provisioning/host.h"
#include "provisioning/policy_marker.h"
#include "provisioning/whole_file.h"
#include "provisioning/working_folder.h"
#include "win_base/error_text.h"
#include "win_base/paths.h"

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
    own_java_path(OWN_JAVA_FOLDER_WIDE.text, f->java);
    own_java_path(STAGED_JAVA_FOLDER_WIDE.text, f->staged);
    own_java_path(OLD_JAVA_FOLDER_WIDE.text, f->old_java);
    own_java_path(BAD_JAVA_FOLDER_WIDE.text, f->bad_java);
    own_java_path(SWAP_STATE_FILE_WIDE.text, f->state_file);
}

// The entry itself: GetFileAttributesW does not follow a link.
SwapEntry entry_kind(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return SwapEntry::absent;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return SwapEntry::link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return SwapEntry::folder;
    return SwapEntry::other;
}

// A release value of a marker, or `fallback` when missing or empty.
void read_release(const wchar_t* folder, char* release, const char* fallback) {
    if (!read_marker_value(folder, "release", release, SWAP_RELEASE_CAPACITY) || !release[0])
        strcpy(release, fallback);
}

bool read_state(const wchar_t* path, SwapState* state) {
    size_t size = 0;
    char* text = read_whole_file(path, &size);
    if (!text) return false;
    parse_swap_state(text, state);
    free(text);
    return true;
}

bool write_state(const wchar_t* path, const SwapState& state) {
    char line[SWAP_LINE_CAPACITY];
    size_t size = format_swap_state(&state, line);
    return write_whole_file(path, line, size);
}

void look(const SwapFolders& f, SwapScene* scene, SwapState* state) {
    *scene = {};
    scene->java = entry_kind(f.java);
    scene->old_java = entry_kind(f.old_java);
    scene->staged = entry_kind(f.staged);
    scene->bad_java = entry_kind(f.bad_java);
    char ready[MARKER_READY_CAPACITY];
    scene->staged_ready = scene->staged == SwapEntry::folder &&
                          read_marker_value(f.staged, "ready", ready, sizeof ready) &&
                          strcmp(ready, "1") == 0;
    *state = {};
    scene->has_state = read_state(f.state_file, state);
    scene->start_count = state->start_count;
    scene->replaced_nothing = scene->has_state && strcmp(state->replaced_release, "none") == 0;
}

// Java.old, left by a swap or take-back that was cut short, becomes Java again.
bool put_old_back(const SwapFolders& f) {
    if (MoveFileExW(f.old_java, f.java, 0)) return true;
    provisioning_log(L"MavroMFT's Java before the last update could not be put back from %ls "
                     L"(%ls); the swap waits until it can",
                     f.old_java, system_error_text(GetLastError()));
    return false;
}

void swap_in(const SwapFolders& f) {
    SwapState state = {};
    read_release(f.staged, state.new_release, "?");
    strcpy(state.replaced_release, "none");

    // Java is in place here (the table puts Java.old back first), so Java.old
    // is only a spare. Java.bad is cleared now too: a new Java that fails
    // its try-out must have somewhere to go, or it would be started.
    const wchar_t* spares[] = {f.old_java, f.bad_java};
    for (const wchar_t* spare : spares) {
        if (entry_kind(spare) != SwapEntry::absent && !delete_tree(spare)) {
            provisioning_log(L"MavroMFT's new Java (Temurin %hs) waits: %ls could not be "
                             L"removed. The server tries again in its next update window",
                             state.new_release, spare);
            return;
        }
    }
    bool had_java = entry_kind(f.java) != SwapEntry::absent;
    if (had_java) read_release(f.java, state.replaced_release, "unknown");
    // The line comes first: a kill after the move in must still find a trial.
    if (!write_state(f.state_file, state)) {
        provisioning_log(L"MavroMFT's new Java (Temurin %hs) waits: %ls could not be written "
                         L"(%ls)",
                         state.new_release, f.state_file, system_error_text(GetLastError()));
        return;
    }
    if (had_java && !move_with_retries(f.java, f.old_java, MOVE_ASIDE_RETRIES)) {
        DWORD error = GetLastError();
        DeleteFileW(f.state_file);
        provisioning_log(L"MavroMFT's new Java (Temurin %hs) waits: %ls could not be moved aside "
                         L"(%ls); a process may still run from it. The server tries again in its "
                         L"next update window",
                         state.new_release, f.java, system_error_text(error));
        return;
    }
    if (!move_with_retries(f.staged, f.java, MOVE_IN_RETRIES)) {
        DWORD error = GetLastError();
        // Without the old Java back the line stays, and the next start puts
        // it back.
        if (!had_java || MoveFileExW(f.old_java, f.java, 0)) DeleteFileW(f.state_file);
        provisioning_log(
            L"MavroMFT's new Java could not be put in place (%ls); the Java before it is used",
            system_error_text(error));
    }
}

// Marks Java.swap so that the take-back is finished even after a kill.
void mark_for_take_back(const SwapFolders& f, SwapState* state) {
    state->start_count = SWAP_TAKE_BACK_COUNT;
    write_state(f.state_file, *state); // unchecked: the take-back follows in this start
}

void try_out(const SwapFolders& f, SwapState* state) {
    if (java_runs_here(f.java))
        provisioning_log(L"MavroMFT's own Java: Temurin %hs is put in place (before it: %hs)",
                         state->new_release, state->replaced_release);
    else
        mark_for_take_back(f, state);
}

void count(const SwapFolders& f, SwapState* state) {
    if (count_trial_start(&state->start_count))
        mark_for_take_back(f, state);
    else
        write_state(f.state_file, *state); // unchecked: a lost state only ends the trial early
}

// A line found marked beyond the take-back's own mark was counted so by
// hand or by another program: too many starts all the same.
const wchar_t* take_back_reason(const SwapProgress& progress, int start_count) {
    if (progress.counted || start_count > SWAP_TAKE_BACK_COUNT)
        return L"it was started twice and the server never came up";
    if (progress.tried_out) return L"it does not run here";
    return L"an earlier start was ended while it took it back";
}

void take_back(const SwapFolders& f, const SwapProgress& progress, int start_count) {
    const wchar_t* reason = take_back_reason(progress, start_count);
    if (entry_kind(f.bad_java) != SwapEntry::absent) delete_tree(f.bad_java);
    // Single attempts: when Java is still in use it stays, and with the state
    // file gone it is not counted again.
    if (!MoveFileExW(f.java, f.bad_java, 0)) {
        DWORD error = GetLastError();
        DeleteFileW(f.state_file);
        provisioning_log(L"MavroMFT's new Java could not be taken back out (%ls): %ls could not "
                         L"be moved (%ls); it stays in use",
                         reason, f.java, system_error_text(error));
        return;
    }
    // No Java.old: the swap came onto no Java, and that is what stays.
    if (entry_kind(f.old_java) != SwapEntry::absent && !MoveFileExW(f.old_java, f.java, 0)) {
        DWORD error = GetLastError();
        // Never leave no Java: the new one comes back, and Java.swap stays
        // marked so that the next start tries again.
        MoveFileExW(f.bad_java, f.java, 0);
        provisioning_log(L"MavroMFT's new Java could not be taken back out (%ls): %ls could not "
                         L"be moved (%ls); it stays in use",
                         reason, f.old_java, system_error_text(error));
        return;
    }
    DeleteFileW(f.state_file);
    provisioning_log(L"MavroMFT's new Java was taken back out (%ls); the Java before it is used",
                     reason);
}

void run_swap_steps(bool may_swap, bool may_count) {
    SwapFolders f;
    locate(&f);
    SwapProgress progress = {};
    progress.may_swap = may_swap;
    progress.may_count = may_count;
    for (int i = 0; i < SWAP_MAX_STEPS; ++i) {
        SwapScene scene;
        SwapState state;
        look(f, &scene, &state);
        SwapStep step = next_swap_step(scene, progress);
        bool succeeded = true;
        switch (step) {
        case SwapStep::done:
            return;
        case SwapStep::put_old_back:
            succeeded = put_old_back(f);
            break;
        case SwapStep::refuse_staged:
            provisioning_log(L"%ls is a link, not a folder: it is not put in place, and what it "
                             L"links to is left alone",
                             f.staged);
            break;
        case SwapStep::swap_in:
            swap_in(f);
            break;
        case SwapStep::try_out:
            try_out(f, &state);
            break;
        case SwapStep::count:
            count(f, &state);
            break;
        case SwapStep::take_back:
            take_back(f, progress, state.start_count);
            break;
        case SwapStep::keep_and_end:
            DeleteFileW(f.state_file);
            provisioning_log(L"MavroMFT's new Java stays in use (%ls): there is no Java before it "
                             L"to go back to",
                             take_back_reason(progress, state.start_count));
            break;
        case SwapStep::finish_take_back:
            DeleteFileW(f.state_file);
            provisioning_log(L"MavroMFT's new Java: the take-back an earlier start began is "
                             L"finished; %ls is used",
                             f.java);
            break;
        }
        note_swap_step(&progress, step, succeeded);
    }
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
    run_swap_steps(true, false);
}

void count_swap_start() {
    run_swap_steps(false, true);
}
