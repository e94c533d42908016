#include "mac/swap.h"

#include "common/own_java_swap.h"
#include "mac/files.h"
#include "mac/java_discovery.h"
#include "mac/own_java_actions.h"
#include "mac/text.h"
#include "mac/tool_runner.h"

#include <unistd.h>

void apply_staged_java(const std::string& java_folder, const std::string& launcher_path,
                       const std::string& log_folder) {
    PosixOwnJava own = {java_folder, launcher_path, log_folder};
    run_own_java_swap(posix_own_java_actions(&own), true, false);
}

void count_swap_start(const std::string& java_folder, const std::string& log_folder) {
    PosixOwnJava own = {java_folder, std::string(), log_folder};
    run_own_java_swap(posix_own_java_actions(&own), false, true);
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
