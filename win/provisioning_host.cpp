// The launcher's side of provisioning's host record: its settings, its log,
// the service heartbeat, the progress window, the installation lock and the
// stop request.
#include "provisioning/host.h"

#include "win/checked_file.h"
#include "win/log.h"
#include "win/profile.h"
#include "win/progress.h"
#include "win/service_report.h"
#include "win/settings.h"

namespace {

// The open without sharing is the lock; the system ends it with its holder.
// The file is checked like the result file, so a link planted at its name is
// refused. It is never deleted: delete-on-close acts on what the name leads
// to, and under Wine that is the target of a symbolic link.
HANDLE open_install_lock(const wchar_t* path, bool* busy, DWORD* error, const wchar_t** reason) {
    CheckedFile file = open_checked_file(path, GENERIC_READ | GENERIC_WRITE, 0, true);
    *error = file.error;
    *busy = file.check == FileCheck::unopened && file.error == ERROR_SHARING_VIOLATION;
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
