#include "common/launcher_exit.h"

#include <gtest/gtest.h>

namespace {

TEST(LauncherExit, ElevatedRunBecomesTheExitCode) {
    struct Case {
        const char* what;
        ElevatedRun run;
        int exit_code;
    } const cases[] = {
        {"approval declined", {false, true, false, 0}, 2},
        {"could not be started", {false, false, false, 0}, 1},
        // A refusal reported for a copy that ran is no refusal.
        {"ran although declined is set", {true, true, true, 0}, 0},
        {"ran, exit code unknown", {true, false, false, 0}, 1},
        {"ran and succeeded", {true, false, true, 0}, 0},
        {"ran, its command failed", {true, false, true, 1}, 1},
        {"ran, service not installed", {true, false, true, 3}, 3},
        {"ran, its own copy was declined", {true, false, true, 2}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(elevated_run_exit_code(c.run), c.exit_code) << c.what;
}

} // namespace
