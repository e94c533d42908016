#include "mac/swap.h"

#include "common/own_java_marker.h"
#include "common/swap_state.h"
#include "common/swap_table.h"
#include "mac/app_identity.h"
#include "mac/dialogs.h"
#include "mac/file_writes.h"
#include "mac/files.h"
#include "mac/java_discovery.h"
#include "mac/key_value.h"
#include "mac/text.h"
#include "mac/tool_runner.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kInUseSleeps = 30;

std::string marker_value(const std::string& folder, const char* key) {
    return lookup_key(read_key_value_list(join_path(folder, OWN_JAVA_MARKER_NAME)), key);
}

// A field of Java.swap, or "unknown" when the line lacks it.
std::string field_or_unknown(std::string_view field) {
    return field.empty() ? std::string("unknown") : std::string(field);
}

// The entry itself, a link not followed.
SwapEntry entry_kind(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return SwapEntry::absent;
    if (S_ISLNK(st.st_mode)) return SwapEntry::link;
    if (S_ISDIR(st.st_mode)) return SwapEntry::folder;
    return SwapEntry::other;
}

struct SwapRun {
    std::string app;
    std::string launcher_path;
    std::string java, old_java, staged, bad_java, state_file;
    // The line as read at the last look; its releases, "unknown" for missing.
    std::string release_before, new_release;
    int start_count = 0;
    // Set by a swap of this start: the releases as the swap saw them (the
    // new one may be empty, which the line cannot carry).
    bool swapped = false;
    std::string swapped_before, swapped_new;
};

SwapScene look(SwapRun& run) {
    SwapScene scene = {};
    scene.java = entry_kind(run.java);
    scene.old_java = entry_kind(run.old_java);
    scene.staged = entry_kind(run.staged);
    scene.bad_java = entry_kind(run.bad_java);
    scene.staged_ready =
        scene.staged == SwapEntry::folder && marker_value(run.staged, "ready") == "1";
    std::string bytes;
    scene.has_state = read_whole_file(run.state_file, bytes);
    std::string text = to_valid_utf8(bytes);
    SwapFields fields = read_swap_fields(text, SwapLineForm::words);
    run.release_before = field_or_unknown(fields.replaced_release);
    run.new_release = field_or_unknown(fields.new_release);
    run.start_count = fields.start_count;
    scene.start_count = fields.start_count;
    scene.replaced_nothing = scene.has_state && fields.replaced_release == "none";
    return scene;
}

void log_swap(const SwapRun& run, const std::string& line) {
    append_log_message(run.app, line);
}

bool put_old_back(const SwapRun& run) {
    if (rename(run.old_java.c_str(), run.java.c_str()) == 0) return true;
    log_swap(run, format_message("MavroMFT's Java before the last update could not be put back "
                                 "from {}: {}; the swap waits until it can.",
                                 {to_valid_utf8(run.old_java), os_error_text(errno)}));
    return false;
}

void swap_in(SwapRun& run) {
    for (int sleeps = 0; java_folder_in_use(run.launcher_path, run.app) && sleeps < kInUseSleeps;
         ++sleeps)
        sleep(1);
    std::string new_release = marker_value(run.staged, "release");
    if (java_folder_in_use(run.launcher_path, run.app)) {
        log_swap(run, format_message("MavroMFT's new Java (Temurin {}) waits: a process still "
                                     "runs from the Java folder. The server tries again in its "
                                     "next update window.",
                                     {new_release}));
        return;
    }

    // Java is in place here (the table puts Java.old back first), so Java.old
    // is only a spare. Java.bad is cleared now too: a new Java that fails
    // its try-out must have somewhere to go, or it would be started.
    for (const std::string* spare : {&run.old_java, &run.bad_java}) {
        remove_tree(*spare);
        if (entry_kind(*spare) != SwapEntry::absent) {
            log_swap(run, format_message("MavroMFT's new Java (Temurin {}) waits: {} could not be "
                                         "removed. The server tries again in its next update "
                                         "window.",
                                         {new_release, to_valid_utf8(*spare)}));
            return;
        }
    }
    std::string release_before = "none";
    bool had_java = entry_kind(run.java) != SwapEntry::absent;
    if (had_java) {
        release_before = marker_value(run.java, "release");
        if (release_before.empty()) release_before = "unknown";
    }
    // The line comes first: a kill after the move in must still find a trial.
    int error = write_whole_file(run.state_file, swap_state_line(release_before, new_release, 0));
    if (error != 0) {
        log_swap(run, format_message(
                          "MavroMFT's new Java (Temurin {}) waits: {} could not be "
                          "written: {}",
                          {new_release, to_valid_utf8(run.state_file), os_error_text(error)}));
        return;
    }
    if (had_java && rename(run.java.c_str(), run.old_java.c_str()) != 0) {
        error = errno;
        unlink(run.state_file.c_str());
        log_swap(run, format_message("MavroMFT's new Java waits: {} could not be moved aside: {}",
                                     {to_valid_utf8(run.java), os_error_text(error)}));
        return;
    }
    if (rename(run.staged.c_str(), run.java.c_str()) != 0) {
        error = errno;
        // Without the old Java back the line stays, and the next start puts
        // it back.
        if (!had_java || rename(run.old_java.c_str(), run.java.c_str()) == 0)
            unlink(run.state_file.c_str());
        log_swap(run, format_message("MavroMFT's new Java could not be put in place: {}; the Java "
                                     "before it is used.",
                                     {os_error_text(error)}));
        return;
    }
    run.swapped = true;
    run.swapped_before = release_before;
    run.swapped_new = new_release;
}

// Marks Java.swap so that the take-back is finished even after a kill.
void mark_for_take_back(const SwapRun& run) {
    write_whole_file(run.state_file,
                     swap_state_line(run.release_before, run.new_release, SWAP_TAKE_BACK_COUNT));
}

void try_out(const SwapRun& run) {
    const std::string& before = run.swapped ? run.swapped_before : run.release_before;
    const std::string& after = run.swapped ? run.swapped_new : run.new_release;
    if (java_runs_here(run.java))
        log_swap(run, format_message("MavroMFT's own Java: Temurin {} is put in place (before it: "
                                     "{}).",
                                     {after, before}));
    else
        mark_for_take_back(run);
}

void count(const SwapRun& run) {
    int count = run.start_count;
    if (count_trial_start(&count))
        mark_for_take_back(run);
    else
        write_whole_file(run.state_file,
                         swap_state_line(run.release_before, run.new_release, count));
}

// A line found marked beyond the take-back's own mark was counted so by
// hand or by another program: too many starts all the same.
std::string take_back_reason(const SwapRun& run, const SwapProgress& progress) {
    if (progress.counted || run.start_count > SWAP_TAKE_BACK_COUNT)
        return format_message("Temurin {} was started twice and the server never came up",
                              {run.new_release});
    if (progress.tried_out)
        return format_message("Temurin {} does not run here",
                              {run.swapped ? run.swapped_new : run.new_release});
    return format_message("an earlier start was ended while it took Temurin {} back",
                          {run.new_release});
}

void take_back(const SwapRun& run, const std::string& reason) {
    remove_tree(run.bad_java);
    const std::string* stuck = nullptr;
    int error = 0;
    if (rename(run.java.c_str(), run.bad_java.c_str()) != 0) {
        error = errno;
        stuck = &run.java;
        unlink(run.state_file.c_str());
    } else if (entry_kind(run.old_java) != SwapEntry::absent &&
               rename(run.old_java.c_str(), run.java.c_str()) != 0) {
        // (No Java.old: the swap came onto no Java, and that is what stays.)
        // Never leave no Java: the new one comes back, and Java.swap stays
        // marked so that the next start tries again.
        error = errno;
        stuck = &run.old_java;
        rename(run.bad_java.c_str(), run.java.c_str());
    }
    if (stuck) {
        log_swap(run,
                 format_message("{}'s new Java could not be taken back out ({}): {} could "
                                "not be moved: {}; it stays in use.",
                                {kAppName, reason, to_valid_utf8(*stuck), os_error_text(error)}));
        return;
    }
    unlink(run.state_file.c_str());
    log_swap(run, format_message("{}'s new Java was taken back out ({}); the Java before it is "
                                 "used.",
                                 {kAppName, reason}));
}

void run_swap_steps(const std::string& app_folder, const std::string& launcher_path, bool may_swap,
                    bool may_count) {
    SwapRun run;
    run.app = app_folder;
    run.launcher_path = launcher_path;
    run.java = join_path(app_folder, OWN_JAVA_FOLDER);
    run.old_java = join_path(app_folder, OLD_JAVA_FOLDER);
    run.staged = join_path(app_folder, STAGED_JAVA_FOLDER);
    run.bad_java = join_path(app_folder, BAD_JAVA_FOLDER);
    run.state_file = join_path(app_folder, SWAP_STATE_FILE);
    SwapProgress progress = {};
    progress.may_swap = may_swap;
    progress.may_count = may_count;
    for (int i = 0; i < SWAP_MAX_STEPS; ++i) {
        SwapScene scene = look(run);
        SwapStep step = next_swap_step(scene, progress);
        bool succeeded = true;
        switch (step) {
        case SwapStep::done:
            return;
        case SwapStep::put_old_back:
            succeeded = put_old_back(run);
            break;
        case SwapStep::refuse_staged:
            log_swap(run, format_message("{} is a link, not a folder: it is not put in place, "
                                         "and what it links to is left alone.",
                                         {to_valid_utf8(run.staged)}));
            break;
        case SwapStep::swap_in:
            swap_in(run);
            break;
        case SwapStep::try_out:
            try_out(run);
            break;
        case SwapStep::count:
            count(run);
            break;
        case SwapStep::take_back:
            take_back(run, take_back_reason(run, progress));
            break;
        case SwapStep::keep_and_end:
            unlink(run.state_file.c_str());
            log_swap(run, format_message("{}'s new Java stays in use ({}): there is no Java "
                                         "before it to go back to.",
                                         {kAppName, take_back_reason(run, progress)}));
            break;
        case SwapStep::finish_take_back:
            unlink(run.state_file.c_str());
            log_swap(run, format_message("{}'s new Java: the take-back an earlier start began is "
                                         "finished; {} is used.",
                                         {kAppName, to_valid_utf8(run.java)}));
            break;
        }
        note_swap_step(&progress, step, succeeded);
    }
}

} // namespace

void apply_staged_java(const std::string& app_folder, const std::string& launcher_path) {
    run_swap_steps(app_folder, launcher_path, true, false);
}

void count_swap_start(const std::string& app_folder) {
    run_swap_steps(app_folder, std::string(), false, true);
}

bool java_folder_in_use(const std::string& launcher_path, const std::string& app_folder) {
    std::string own_pid = std::to_string(getpid());
    const std::string patterns[] = {
        format_message("^{}/Java/", {escape_regex(to_valid_utf8(app_folder))}),
        format_message("^{}", {escape_regex(to_valid_utf8(launcher_path))}),
    };
    for (const std::string& pattern : patterns) {
        ToolResult pgrep = run_tool_capture("/usr/bin/pgrep", {"-f", pattern});
        if (!pgrep.started) continue;
        for (const std::string& line : split_lines(to_valid_utf8(pgrep.out))) {
            std::string pid = trim_unicode_space(line);
            if (!pid.empty() && pid != own_pid) return true;
        }
    }
    return false;
}

std::string escape_regex(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\.^$|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

bool java_runs_here(const std::string& folder) {
    std::string home;
    return resolve_java_home(folder, home) &&
           tool_succeeded(run_tool_capture(join_path(home, "bin/java"), {"-version"}));
}
