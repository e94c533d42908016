// The launcher's side of provisioning's host record: its settings, its log,
// the service heartbeat, the progress window, the installation lock and the
// stop request.
#include "provisioning/host.h"

#include "win/install_lock_file.h"
#include "win/log.h"
#include "win/profile.h"
#include "win/progress.h"
#include "win/service_report.h"
#include "win/settings.h"

namespace {

HANDLE current_stop_event() {
    return stop_event;
}

} // namespace

ProvisioningHost provisioning_host = {
    settings.working_dir,    profile.product,        log_line_v,        report_start_pending,
    show_provisioning_stage, download_progress_step, open_install_lock, current_stop_event,
};
