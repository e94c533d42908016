#include "common/restart_policy.h"

#include <gtest/gtest.h>
#include <vector>

TEST(JavaExitAction, ExitCodesOfTheChildContract) {
    struct Case {
        uint32_t code;
        JavaExitAction action;
    } cases[] = {
        {0, JAVA_EXIT_STOP_FOR_GOOD},       {64, JAVA_EXIT_START_AGAIN},
        {78, JAVA_EXIT_FIPS_FAILURE},       {1, JAVA_EXIT_UNEXPECTED},
        {63, JAVA_EXIT_UNEXPECTED},         {65, JAVA_EXIT_UNEXPECTED},
        {0xC0000005, JAVA_EXIT_UNEXPECTED},
    };
    for (const Case& c : cases)
        EXPECT_EQ(java_exit_action(c.code), c.action) << c.code;
}

// Drives the policy the way the supervisor does: record, then advance when
// Java is started again. Returns the counts seen.
static std::vector<int> counts_for_exits(const std::vector<uint64_t>& times_ms) {
    ExitTimes times;
    clear_exit_times(&times);
    std::vector<int> counts;
    for (uint64_t now : times_ms) {
        int recent = record_unexpected_exit(&times, now);
        counts.push_back(recent);
        if (recent >= RESTART_LIMIT) break;
        advance_exit_slot(&times);
    }
    return counts;
}

TEST(RestartPolicy, FifthExitWithinTenMinutesGivesUp) {
    // Exits 10 s apart (the restart pause), as a crashing Java produces them.
    std::vector<int> counts = counts_for_exits({100000, 110000, 120000, 130000, 140000, 150000});
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(RestartPolicy, ExitsElevenMinutesApartNeverGiveUp) {
    std::vector<uint64_t> times;
    for (int i = 1; i <= 20; i++)
        times.push_back(1000 + i * 11 * 60000ull);
    std::vector<int> counts = counts_for_exits(times);
    ASSERT_EQ(counts.size(), 20u);
    for (int count : counts)
        EXPECT_EQ(count, 1);
}

TEST(RestartPolicy, OnlyExitsInsideTheWindowCount) {
    const uint64_t W = RESTART_WINDOW_MS;
    // The fifth exit just inside ten minutes of the first gives up.
    EXPECT_EQ(counts_for_exits({1000, 2000, 3000, 4000, 1000 + W - 1}),
              (std::vector<int>{1, 2, 3, 4, 5}));
    // At exactly ten minutes the first no longer counts, and a Java that keeps
    // crashing at that pace is restarted for ever.
    EXPECT_EQ(counts_for_exits({1000, 2000, 3000, 4000, 1000 + W, 2000 + W, 3000 + W}),
              (std::vector<int>{1, 2, 3, 4, 4, 4, 4}));
}

TEST(RestartPolicy, RingReusesTheOldestSlot) {
    ExitTimes times;
    clear_exit_times(&times);
    for (int i = 0; i < 4; i++) {
        record_unexpected_exit(&times, 1000 + i);
        advance_exit_slot(&times);
    }
    // Far later: only this exit counts, but it lands in the fifth slot.
    EXPECT_EQ(record_unexpected_exit(&times, 10 * RESTART_WINDOW_MS), 1);
    EXPECT_EQ(times.index, 4u);
    advance_exit_slot(&times);
    EXPECT_EQ(times.index, 0u);
}

TEST(StopTimeout, KillComesAtTheFirstSliceAtOrAfterTheTimeout) {
    struct Case {
        uint64_t elapsed_ms;
        int32_t timeout_secs;
        bool passed;
    } cases[] = {
        {2000, 0, true},   {2000, 3, false},  {4000, 3, true},      {64000, 65, false},
        {66000, 65, true}, {65000, 65, true}, {4000000, -1, false}, // 4294967295 seconds as the
                                                                    // unsigned setting
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stop_timeout_passed(c.elapsed_ms, c.timeout_secs), c.passed)
            << c.elapsed_ms << " " << c.timeout_secs;
    }
}
