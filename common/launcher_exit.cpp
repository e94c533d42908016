#include "common/launcher_exit.h"

int elevated_run_exit_code(const ElevatedRun& run) {
    if (!run.started) return run.declined ? LAUNCHER_EXIT_DECLINED : LAUNCHER_EXIT_ERROR;
    if (!run.exit_code_known) return LAUNCHER_EXIT_ERROR;
    return static_cast<int>(run.exit_code);
}
