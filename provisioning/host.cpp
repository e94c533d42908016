#include "provisioning/host.h"

void provisioning_log(const wchar_t* format, ...) {
    if (!provisioning_host.log_line) return;
    va_list arguments;
    va_start(arguments, format);
    provisioning_host.log_line(format, arguments);
    va_end(arguments);
}

void provisioning_heartbeat() {
    if (provisioning_host.start_pending) provisioning_host.start_pending();
}

void provisioning_show_stage(ProvisioningStage stage, const char* release_name) {
    if (provisioning_host.show_stage) provisioning_host.show_stage(stage, release_name);
}

bool provisioning_stop_requested() {
    HANDLE stop = provisioning_host.stop_signal ? provisioning_host.stop_signal() : nullptr;
    return stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0;
}
