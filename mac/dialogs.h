// How the launcher tells the user: its log, standard error, AppleScript
// alerts through osascript, and the notice shown while Java downloads.
#pragma once

#include "mac/tool_runner.h"

#include <string>

// Appends the message and a line feed to logs/mavrotest_launcher.log in the
// folder. Failures are silent.
void append_log_message(const std::string& folder, const std::string& message);

// log_folder empty: nothing is logged (the app folder is not known yet).
// Writes the log line, the standard-error line, then the alert (or its
// script, or nothing, by quiet mode) and exits with exit_code.
[[noreturn]] void report_fatal(const std::string& log_folder, const std::string& title,
                               const std::string& message, bool offer_download, int exit_code);

[[noreturn]] void fail_cannot_start(const std::string& log_folder, const std::string& message);
[[noreturn]] void fail_needs_java(const std::string& log_folder, const std::string& message);

std::string build_alert_script(const std::string& title, const std::string& message,
                               bool offer_download);

std::string escape_applescript_text(const std::string& text);

// The page that the Download Java button opens.
std::string download_java_page();

enum class QuietMode { absent, script, silent };
QuietMode quiet_mode();

using ProgressDialog = BackgroundTool;

// The non-modal notice during the own-Java download; none in quiet mode or
// when osascript cannot start.
ProgressDialog show_progress_dialog();
void close_progress_dialog(ProgressDialog& dialog);
