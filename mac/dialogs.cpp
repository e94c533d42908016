#include "mac/dialogs.h"

#include "common/java_version.h"
#include "mac/app_identity.h"
#include "mac/files.h"
#include "mac/text.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {
const char* const kOsascript = "/usr/bin/osascript";
const char* const kOpen = "/usr/bin/open";

void write_stderr(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(2, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}
} // namespace

QuietMode quiet_mode() {
    const char* value = getenv(kQuietModeVariable);
    if (!value) return QuietMode::absent;
    return std::string(value) == "script" ? QuietMode::script : QuietMode::silent;
}

std::string escape_applescript_text(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

std::string build_alert_script(const std::string& title, const std::string& message,
                               bool offer_download) {
    const char* buttons =
        offer_download ? " buttons {\"OK\", \"Download Java\"} default button \"Download Java\""
                       : "";
    return format_message(
        "display alert \"{}\" message \"{}\" as critical{}",
        {escape_applescript_text(title), escape_applescript_text(message), buttons});
}

std::string download_java_page() {
    return format_message("https://{}/temurin/releases/?os=mac&arch=aarch64&package=jdk&version={}",
                          {kAdoptiumWebHost, std::to_string(RECOMMENDED_JAVA_FEATURE)});
}

void report_fatal(const std::string& log_folder, const std::string& title,
                  const std::string& message, bool offer_download, int exit_code) {
    if (!log_folder.empty()) append_log_message(log_folder, message);
    write_stderr(title + ": " + message + "\n");
    switch (quiet_mode()) {
    case QuietMode::absent: {
        std::string script = build_alert_script(title, message, offer_download);
        ToolResult alert = run_tool_capture(kOsascript, {"-e", "activate", "-e", script});
        if (alert.started && offer_download &&
            to_valid_utf8(alert.out).find("Download Java") != std::string::npos)
            run_tool_passthrough(kOpen, {download_java_page()});
        break;
    }
    case QuietMode::script:
        write_stderr(build_alert_script(title, message, offer_download) + "\n");
        break;
    case QuietMode::silent:
        break;
    }
    exit(exit_code);
}

void fail_cannot_start(const std::string& log_folder, const std::string& message) {
    report_fatal(log_folder, format_message("{} cannot start", {kAppName}), message, false, 1);
}

void fail_needs_java(const std::string& log_folder, const std::string& message) {
    report_fatal(
        log_folder,
        format_message("{} needs Java {}+", {kAppName, std::to_string(MINIMUM_JAVA_FEATURE)}),
        message, true, 1);
}

ProgressDialog show_progress_dialog() {
    if (quiet_mode() != QuietMode::absent) return ProgressDialog();
    std::string required = std::to_string(MINIMUM_JAVA_FEATURE);
    std::string script = format_message(
        "display dialog \"{} needs Java {} or later, and this Mac has none.\n\nDownloading "
        "Eclipse Temurin's Java from {} (about 50 MB). {} opens when it is done.\" with title "
        "\"{}\" buttons {\"Hide\"} default button \"Hide\" giving up after 900",
        {kAppName, required, kAdoptiumWebHost, kAppName, kAppName});
    return start_tool_background(kOsascript, {"-e", "activate", "-e", script}, ToolStream::inherit,
                                 ToolStream::null_device);
}

void close_progress_dialog(ProgressDialog& dialog) {
    kill_background_tool(dialog);
}

std::string waiting_dialog_script() {
    return format_message(
        "display dialog \"{} needs Java {} or later, and this Mac has none.\n\nAnother start of "
        "{} is downloading Eclipse Temurin's Java from {}: waiting for the other start to finish. "
        "{} opens when it is done.\" with title \"{}\" buttons {\"Quit\", \"Hide\"} default "
        "button \"Hide\" giving up after 900",
        {kAppName, std::to_string(MINIMUM_JAVA_FEATURE), kAppName, kAdoptiumWebHost, kAppName,
         kAppName});
}

ProgressDialog show_waiting_dialog() {
    if (quiet_mode() != QuietMode::absent) return ProgressDialog();
    return start_tool_background(kOsascript, {"-e", "activate", "-e", waiting_dialog_script()},
                                 ToolStream::inherit, ToolStream::pipe);
}

bool dialog_answer_is_quit(const std::string& osascript_output) {
    // osascript prints the record as "button returned:Quit, gave up:false".
    return to_valid_utf8(osascript_output).find("button returned:Quit") != std::string::npos;
}
