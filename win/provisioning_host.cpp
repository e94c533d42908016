// The launcher's side of provisioning's host record: its settings, its log,
// the service heartbeat, the progress window, the installation lock and the
// stop request.
#include "provisioning/host.h"

#include "win/checked_file.h"
#include "win/log.h"
#include "win/profile.h"
#include "win/progress.h"
#include "win/service_runtime.h"
#include "win/settings.h"

namespace {

// No sharing is the lock itself; delete-on-close lets the system drop it with
// its holder. The file is checked like the result file, so a link planted at
// its name never has the launcher open or delete something else.
HANDLE open_install_lock(const wchar_t* path, bool* busy, DWORD* error, const wchar_t** reason) {
    CheckedFile file = open_checked_file(path, GENERIC_READ | GENERIC_WRITE | DELETE, 0, true,
                                         FILE_FLAG_DELETE_ON_CLOSE);
    *error = file.error;
    // A lock file on its way out after its holder closed it refuses new opens
    // for a moment; that, too, is a lock still held.
    *busy = file.check == FileCheck::unopened &&
            (file.error == ERROR_SHARING_VIOLATION || file.error == ERROR_DELETE_PENDING);
    *reason = file.check == FileCheck::usable ? L"" : file_check_reason(file);
    return file.check == FileCheck::usable ? file.handle : nullptr;
}

HANDLE current_stop_event() {
    return stop_event;
}

} // namespace

ProvisioningHost provisioning_host = {
    settings.working_dir,    profile.product,        log_line_v,        report_start_pending,
    show_provisioning_stage, download_progress_step, open_install_lock, current_stop_event,
};
