// How the launcher tells the user: its log, standard error, AppleScript
// alerts through osascript, and the notice shown while Java downloads.
#pragma once

#include "mac/launcher_log.h"
#include "mac/tool_runner.h"

#include <string>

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

// The same notice while this start waits for another one that holds
// Java.lock, with a Quit button beside Hide; its standard output is a pipe
// (output_fd) on which osascript names the button. None in quiet mode.
ProgressDialog show_waiting_dialog();
std::string waiting_dialog_script();

// Whether what osascript wrote for a closed dialog names its Quit button.
bool dialog_answer_is_quit(const std::string& osascript_output);
