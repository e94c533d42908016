#include "provisioning/install_lock.h"

#include "common/own_java_names.h"
#include "common/wait_notice.h"
#include "provisioning/failure_report.h"
#include "provisioning/host.h"
#include "provisioning/working_folder.h"
#include "win_base/paths.h"
#include "win_base/text.h"

InstallLockResult take_install_lock(bool show_progress_window, HANDLE* lock_ret) {
    *lock_ret = nullptr;
    wchar_t path[PATH_CAPACITY];
    own_java_path(INSTALL_LOCK_FILE_WIDE.text, path);
    WaitNotice wait = {};
    for (;;) {
        bool busy = false;
        DWORD error = 0;
        const wchar_t* reason = L"";
        HANDLE lock = provisioning_host.open_lock
                          ? provisioning_host.open_lock(path, &busy, &error, &reason)
                          : nullptr;
        if (lock) {
            *lock_ret = lock;
            if (wait.said) {
                provisioning_log(L"The other start is done with Java; this one goes on");
                if (show_progress_window)
                    provisioning_show_stage(ProvisioningStage::finished, nullptr);
            }
            return InstallLockResult::held;
        }
        if (!busy) {
            report_provisioning_failure(L"Can't lock %ls: %ls%ls Java is left as it is.", path,
                                        reason, sentence_stop(reason));
            return InstallLockResult::refused;
        }
        uint64_t minutes = 0;
        switch (next_wait_line(&wait, GetTickCount64(), &minutes)) {
        case WaitLine::first: {
            wchar_t java[PATH_CAPACITY];
            own_java_path(OWN_JAVA_FOLDER_WIDE.text, java);
            provisioning_log(L"Another start is installing or putting in place Java in %ls; "
                             L"this start waits for it",
                             java);
            if (show_progress_window) provisioning_show_stage(ProvisioningStage::waiting, nullptr);
            break;
        }
        case WaitLine::again:
            provisioning_log(L"This start still waits for the other one (%I64u min so far)",
                             minutes);
            break;
        case WaitLine::none:
            break;
        }
        provisioning_heartbeat();
        HANDLE stop = provisioning_host.stop_signal ? provisioning_host.stop_signal() : nullptr;
        if (stop) {
            if (WaitForSingleObject(stop, INSTALL_LOCK_POLL_MS) == WAIT_OBJECT_0) {
                provisioning_log(L"Stop requested while waiting for the other start");
                return InstallLockResult::stopped;
            }
        } else {
            Sleep(INSTALL_LOCK_POLL_MS);
        }
    }
}

void release_install_lock(HANDLE lock) {
    if (lock) CloseHandle(lock);
}
