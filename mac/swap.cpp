#include "mac/swap.h"

#include "common/own_java_marker.h"
#include "common/swap_state.h"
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

} // namespace

void apply_staged_java(const std::string& app_folder, const std::string& launcher_path) {
    std::string staged = join_path(app_folder, "Java.new");
    if (marker_value(staged, "ready") != "1") return;
    for (int sleeps = 0; java_folder_in_use(launcher_path, app_folder) && sleeps < kInUseSleeps;
         ++sleeps)
        sleep(1);
    std::string new_release = marker_value(staged, "release");
    if (java_folder_in_use(launcher_path, app_folder)) {
        append_log_message(app_folder,
                           format_message("MavroMFT's new Java (Temurin {}) waits: a process still "
                                          "runs from the Java folder. The server tries again in "
                                          "its next update window.",
                                          {new_release}));
        return;
    }

    std::string java = join_path(app_folder, "Java");
    std::string old = join_path(app_folder, "Java.old");
    remove_tree(old);
    std::string release_before = "none";
    if (path_exists(java)) {
        release_before = marker_value(java, "release");
        if (release_before.empty()) release_before = "unknown";
        if (rename(java.c_str(), old.c_str()) != 0) {
            append_log_message(app_folder,
                               format_message("MavroMFT's new Java waits: {} could not be moved "
                                              "aside: {}",
                                              {to_valid_utf8(java), os_error_text(errno)}));
            return;
        }
    }
    if (rename(staged.c_str(), java.c_str()) != 0) {
        int error = errno;
        if (path_exists(old)) rename(old.c_str(), java.c_str());
        append_log_message(app_folder, format_message("MavroMFT's new Java could not be put in "
                                                      "place: {}; the Java before it is used.",
                                                      {os_error_text(error)}));
        return;
    }
    write_whole_file(join_path(app_folder, "Java.swap"),
                     swap_state_line(release_before, new_release, 0));
    if (java_runs_here(java))
        append_log_message(app_folder, format_message("MavroMFT's own Java: Temurin {} is put in "
                                                      "place (before it: {}).",
                                                      {new_release, release_before}));
    else
        take_back_new_java(app_folder,
                           format_message("Temurin {} does not run here", {new_release}));
}

void count_swap_start(const std::string& app_folder) {
    std::string bytes;
    std::string swap_path = join_path(app_folder, "Java.swap");
    if (!read_whole_file(swap_path, bytes)) return;
    std::string text = to_valid_utf8(bytes);
    SwapFields fields = read_swap_fields(text, SwapLineForm::words);
    std::string before = field_or_unknown(fields.replaced_release);
    std::string after = field_or_unknown(fields.new_release);
    int count = fields.start_count;
    if (!count_trial_start(&count))
        write_whole_file(swap_path, swap_state_line(before, after, count));
    else
        take_back_new_java(app_folder,
                           format_message("Temurin {} was started twice and the server never "
                                          "came up",
                                          {after}));
}

void take_back_new_java(const std::string& app_folder, const std::string& reason) {
    std::string java = join_path(app_folder, "Java");
    std::string bad = join_path(app_folder, "Java.bad");
    std::string old = join_path(app_folder, "Java.old");
    remove_tree(bad);
    rename(java.c_str(), bad.c_str());
    if (path_exists(old)) rename(old.c_str(), java.c_str());
    unlink(join_path(app_folder, "Java.swap").c_str());
    append_log_message(app_folder,
                       format_message("{}'s new Java was taken back out ({}); the Java before "
                                      "it is used.",
                                      {kAppName, reason}));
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
