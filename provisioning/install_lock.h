// One installer at a time per working folder: the lock that a start holds
// while it looks at and changes Java, Java.new, Java.old, Java.bad and
// Java.download. It is a byte-range lock on the file Java.lock (see the
// program's open_lock), so the system lets go of it when its holder ends,
// however it ends; the file stays.
#pragma once
#include <windows.h>

#include "common/own_java_names.h"

constexpr DWORD INSTALL_LOCK_POLL_MS = 500; // how often a waiting start looks again

enum class InstallLockResult {
    held,    // the caller holds the lock; release it with release_install_lock
    stopped, // a stop request ended the wait
    refused, // the lock cannot be had (reported); the caller leaves Java alone
};

// Takes the lock of the working folder, waiting while another start holds it:
// the wait is logged when it begins and again each minute, shown in the progress window when
// `show_progress_window`, and keeps a starting service alive.
InstallLockResult take_install_lock(bool show_progress_window, HANDLE* lock_ret);

void release_install_lock(HANDLE lock);
