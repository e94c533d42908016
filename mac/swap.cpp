#include "mac/swap.h"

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
constexpr const char* kMarkerName = "mavroftp-java.txt";

std::string marker_value(const std::string& folder, const char* key) {
    return lookup_key(read_key_value_list(join_path(folder, kMarkerName)), key);
}

// Java.swap is split at any white space, Unicode included.
std::vector<std::string> split_words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (size_t pos = 0; pos < text.size();) {
        size_t start = pos;
        uint32_t c = 0;
        next_code_point(text, pos, c);
        if (is_unicode_space(c)) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word.append(text, start, pos - start);
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

} // namespace

uint64_t next_swap_count(const std::string& count_field, bool present) {
    if (!present || count_field.empty()) return 1;
    size_t i = count_field[0] == '+' ? 1 : 0;
    if (i == count_field.size()) return 1;
    uint64_t value = 0;
    for (; i < count_field.size(); ++i) {
        char c = count_field[i];
        if (c < '0' || c > '9') return 1;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 0xFFFFFFFFu) return 1;
    }
    return value + 1;
}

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
                     format_message("{} {} 0\n", {release_before, new_release}));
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
    std::vector<std::string> fields = split_words(to_valid_utf8(bytes));
    std::string before = fields.size() > 0 ? fields[0] : "unknown";
    std::string after = fields.size() > 1 ? fields[1] : "unknown";
    uint64_t count = next_swap_count(fields.size() > 2 ? fields[2] : "", fields.size() > 2);
    if (count <= 2)
        write_whole_file(swap_path,
                         format_message("{} {} {}\n", {before, after, std::to_string(count)}));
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
