// The launcher's side of provisioning's host record: its settings, its log,
// the service heartbeat and the progress window.
#include "provisioning/host.h"

#include "win/log.h"
#include "win/profile.h"
#include "win/progress.h"
#include "win/service_runtime.h"
#include "win/settings.h"

ProvisioningHost provisioning_host = {
    settings.working_dir, profile.product,         log_line_v,
    report_start_pending, show_provisioning_stage, download_progress_step,
};
