// The texts of the provisioning stages and the pacing of the download stage.
// The window itself is in progress_window.cpp.
#include "win/progress.h"

#include <limits.h>

#include "common/java_version.h"
#include "win/profile.h"

namespace {

// Shown to the user only; the API and download hosts come from the policy.
#define ADOPTIUM_WEB_HOST L"adoptium.net"
#define FIRST_PARAGRAPH                                                                            \
    L"MavroTest needs Java " MINIMUM_JAVA_TEXT L" or later, and this computer has none.\n\n"

constexpr unsigned long whole_mib(uint64_t nbytes) {
    return (unsigned long)(nbytes >> 20);
}

} // namespace

void show_asking_progress() {
    show_progress(
        -1, FIRST_PARAGRAPH L"Asking " ADOPTIUM_WEB_HOST L" for Eclipse Temurin's newest Java...");
}

void show_unpacking_progress(const char* release_name) {
    show_progress(100, FIRST_PARAGRAPH L"Unpacking Eclipse Temurin %hs...", release_name);
}

void show_checking_progress(const char* release_name) {
    show_progress(100, FIRST_PARAGRAPH L"Checking Eclipse Temurin %hs...", release_name);
}

void show_waiting_progress() {
    show_progress(-1, FIRST_PARAGRAPH L"Another start of MavroTest is installing Java; waiting "
                                      L"for it...");
}

void show_provisioning_stage(ProvisioningStage stage, const char* release_name) {
    switch (stage) {
    case ProvisioningStage::asking:
        show_asking_progress();
        return;
    case ProvisioningStage::unpacking:
        show_unpacking_progress(release_name);
        return;
    case ProvisioningStage::checking:
        show_checking_progress(release_name);
        return;
    case ProvisioningStage::waiting:
        show_waiting_progress();
        return;
    case ProvisioningStage::finished:
        close_progress();
        return;
    }
}

bool download_progress_due(const DownloadProgress* progress, ULONGLONG now_ms) {
    return !progress->updated || now_ms - progress->last_ms > PROGRESS_UPDATE_MS;
}

int download_percent(uint64_t received_nbytes, uint64_t expected_nbytes) {
    if (expected_nbytes == 0) return -1;
    // A server that sends far more than it announced must not wrap the
    // percent to a negative value, which would empty the bar.
    if (received_nbytes > expected_nbytes * 1000) return INT_MAX;
    return (int)(received_nbytes * 100 / expected_nbytes);
}

void download_progress_step(DownloadProgress* progress, bool to_file, uint64_t received_nbytes,
                            uint64_t expected_nbytes) {
    if (!LAUNCHER_APPLICATION_PROFILE) return;
    ULONGLONG now = GetTickCount64();
    if (!to_file || !download_progress_due(progress, now)) {
        pump_window_messages();
        return;
    }
    progress->updated = true;
    progress->last_ms = now;
    if (expected_nbytes != 0)
        show_progress(download_percent(received_nbytes, expected_nbytes),
                      FIRST_PARAGRAPH L"Downloading Eclipse Temurin's Java "
                                      L"from " ADOPTIUM_WEB_HOST L": %lu of %lu MB",
                      whole_mib(received_nbytes), whole_mib(expected_nbytes));
    else
        show_progress(-1,
                      FIRST_PARAGRAPH L"Downloading Eclipse Temurin's Java "
                                      L"from " ADOPTIUM_WEB_HOST L": %lu MB",
                      whole_mib(received_nbytes));
}
