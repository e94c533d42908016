// The launcher log: logs/mavrotest_launcher.log in the app folder, or this
// user's own log when the app folder's cannot be written or the app keeps
// nothing beside its bundle.
#pragma once

#include <cstdint>
#include <string>

// Appends the message and a line feed to logs/mavrotest_launcher.log in the
// folder. A line that cannot go there goes to the per-user log, the first
// such line of the run after one that says why. Nothing else is reported.
void append_log_message(const std::string& folder, const std::string& message);

// From now on every line goes to the per-user log, whatever folder is named.
void use_per_user_log();

// ~/Library/Logs/MavroTest/mavrotest_launcher.log; false without a home.
bool per_user_log_path(std::string& path_out);

// The per-user log rolls as the application start's log on Windows does: at
// 1 MiB into "<stem>-<yyyymmdd>-<hhmmss>.log", the two newest rolled kept.
constexpr uint64_t kUserLogRollNbytes = 1048576;
constexpr unsigned kUserLogKeep = 2;

// The rolled name for a local time, as the Windows log names it.
std::string rolled_log_name(const std::string& log_path, int year, int month, int day, int hour,
                            int minute, int second);
