#include <gtest/gtest.h>

#include "win/stop_owner.h"

namespace {

// One service run in order: the state is the process's own, as in the launcher.
TEST(StopOwner, TheSupervisorAndTheWatchdogNeverBothHaveTheStop) {
    // A Java is being started or runs: the watchdog leaves it to the supervisor.
    EXPECT_TRUE(supervisor_takes_stop());
    EXPECT_FALSE(watchdog_takes_stop());
    EXPECT_TRUE(supervisor_takes_stop()); // the next start of a restart at once
    EXPECT_FALSE(watchdog_takes_stop());

    // Java ended by itself; during the pause or the next preparation a stop is
    // the watchdog's, and once it has it no Java starts.
    supervisor_returns_stop();
    EXPECT_TRUE(watchdog_takes_stop());
    EXPECT_FALSE(supervisor_takes_stop());
    supervisor_returns_stop(); // does not take it from the watchdog
    EXPECT_FALSE(supervisor_takes_stop());
    EXPECT_TRUE(watchdog_takes_stop());
}

} // namespace
