// What provisioning takes from the program that runs it: the working folder,
// the log, the service's start-pending heartbeat and the progress display.
// win/ defines the record (win/provisioning_host.cpp); provisioning reaches
// the program only through it, so the dependency runs one way.
#pragma once
#include <windows.h>
#include <stdarg.h>
#include <stdint.h>

// The pacing state of one GET's progress display; the transfer loop starts
// it zeroed and hands it to every transfer step.
struct DownloadProgress {
    bool updated;     // an update was shown during this GET
    uint64_t last_ms; // GetTickCount64 of that update
};

// The stages of an own-Java installation that the progress display shows.
enum class ProvisioningStage {
    asking,    // asking Adoptium for the newest release
    unpacking, // unpacking the checked archive
    checking,  // probing the unpacked Java
    waiting,   // another start holds the installation lock
    finished,  // the installation is over, whatever its outcome
};

// Every member is set by the program; a null hook does nothing.
struct ProvisioningHost {
    const wchar_t* working_dir; // absolute; provisioning files lie below it
    const wchar_t* product;     // product word of messages
    // One launcher log line from a printf-style wide format.
    void (*log_line)(const wchar_t* format, va_list arguments);
    // Keeps a starting service alive during a slow step.
    void (*start_pending)();
    // The installation stage in the window, when the caller asked for one.
    void (*show_stage)(ProvisioningStage stage, const char* release_name);
    // Called once per pass of a GET's transfer loop with the bytes so far
    // (`expected_nbytes` 0: no length named); `progress` starts zeroed per GET.
    void (*transfer_step)(DownloadProgress* progress, bool to_file, uint64_t received_nbytes,
                          uint64_t expected_nbytes);
    // Takes the installation lock at `path` without waiting: a lock on one
    // plain file that lies at that name in its folder. Null on failure, with
    // `*busy` telling a lock that another start holds apart from a file that
    // is refused or cannot be had (`*error`, `*reason`).
    HANDLE (*open_lock)(const wchar_t* path, bool* busy, DWORD* error, const wchar_t** reason);
    // The manual-reset event that a stop request sets, or null.
    HANDLE (*stop_signal)();
};

extern ProvisioningHost provisioning_host;

// The hooks as provisioning calls them.
void provisioning_log(const wchar_t* format, ...);
void provisioning_heartbeat();
void provisioning_show_stage(ProvisioningStage stage, const char* release_name);
// Whether a stop was requested (the service's stop, Ctrl+C in the console).
bool provisioning_stop_requested();
