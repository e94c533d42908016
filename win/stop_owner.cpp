#include "win/stop_owner.h"

#include <windows.h>

namespace {

enum StopOwner : LONG {
    STOP_OWNER_NONE,       // no Java started: the watchdog may end the process
    STOP_OWNER_SUPERVISOR, // a Java is being started or runs
    STOP_OWNER_WATCHDOG,   // the process is ending; no Java may start
};

LONG stop_owner = STOP_OWNER_NONE;

} // namespace

bool supervisor_takes_stop() {
    return InterlockedCompareExchange(&stop_owner, STOP_OWNER_SUPERVISOR, STOP_OWNER_NONE) !=
           STOP_OWNER_WATCHDOG;
}

void supervisor_returns_stop() {
    InterlockedCompareExchange(&stop_owner, STOP_OWNER_NONE, STOP_OWNER_SUPERVISOR);
}

bool watchdog_takes_stop() {
    return InterlockedCompareExchange(&stop_owner, STOP_OWNER_WATCHDOG, STOP_OWNER_NONE) !=
           STOP_OWNER_SUPERVISOR;
}
