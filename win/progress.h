// The progress display of Java provisioning. In the application profile it is
// a small window owned by the thread that prepares the Java start; in the
// server profile every call does nothing, so provisioning makes the same calls
// in both profiles.
#pragma once
#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "provisioning/host.h"

constexpr size_t PROGRESS_TEXT_CAPACITY = 600; // UTF-16 units with the terminator
constexpr ULONGLONG PROGRESS_UPDATE_MS = 150;  // least time between two download updates

// The window's state; main thread only. Kept out of sight of the server
// profile's callers, which never change it.
struct ProgressState {
    HWND window;                          // null until the first show_progress
    wchar_t text[PROGRESS_TEXT_CAPACITY]; // the text shown, cut when longer
    int percent;                          // 0-100 fills the bar, more fills it fully, <0 no fill
};
extern ProgressState progress_state;

// Creates the window on first use, formats the text, stores the percent,
// repaints at once and pumps the window messages.
void show_progress(int percent, const wchar_t* format, ...);

// Destroys the window, if any, and pumps the messages once more.
void close_progress();

// Dispatches every queued window message of this thread, then returns.
void pump_window_messages();

// The stages of an own-Java installation, each shown with its fixed text.
void show_asking_progress();
void show_unpacking_progress(const char* release_name);
void show_checking_progress(const char* release_name);
void show_waiting_progress();

// The stage that provisioning names: one of the three above, or the window
// closed once the installation is over.
void show_provisioning_stage(ProvisioningStage stage, const char* release_name);

// The download stage, provisioning's transfer step: called once per pass of
// the HTTPS client's transfer loop with a DownloadProgress that starts zeroed;
// in file mode it shows the received size when PROGRESS_UPDATE_MS have passed
// since the last update (the first pass updates at once); otherwise it only
// pumps the window messages.
void download_progress_step(DownloadProgress* progress, bool to_file, uint64_t received_nbytes,
                            uint64_t expected_nbytes);

// The rules behind the download stage, without the window.
bool download_progress_due(const DownloadProgress* progress, ULONGLONG now_ms);
// received * 100 / expected; -1 when the size is unknown (expected 0).
int download_percent(uint64_t received_nbytes, uint64_t expected_nbytes);
