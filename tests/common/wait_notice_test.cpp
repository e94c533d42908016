#include <gtest/gtest.h>

#include "common/wait_notice.h"

TEST(WaitNotice, FirstAtOnceThenAMinuteAfterTheLast) {
    // One wait that begins at 1000 ms, looked at these times in order.
    struct Step {
        uint64_t now_ms;
        bool due;
    } steps[] = {
        {1000, true},
        {1500, false},
        {60999, false},
        {61000, true},
        {61500, false},
        {121000, true},
        // A pause of five minutes: one notice, then a minute from it.
        {421000, true},
        {421500, false},
        {480999, false},
        {481000, true},
    };
    uint64_t next = 1000;
    for (const Step& step : steps)
        EXPECT_EQ(step.due, wait_notice_due(step.now_ms, &next)) << step.now_ms << " ms";
}

TEST(WaitNotice, ATenMinuteWaitPolledEveryHalfSecondSaysTen) {
    uint64_t next = 0;
    int said = 0;
    for (uint64_t now = 0; now < 600000; now += 500)
        if (wait_notice_due(now, &next)) said++;
    EXPECT_EQ(10, said);
}

TEST(WaitNotice, TheLinesOfOneWaitAndTheMinutesTheyName) {
    struct Step {
        uint64_t now_ms;
        WaitLine line;
        uint64_t minutes;
    } steps[] = {
        {5000, WaitLine::first, 0},
        {5500, WaitLine::none, 0},
        {64999, WaitLine::none, 0},
        {65000, WaitLine::again, 1},
        {125500, WaitLine::again, 2},
        // Five minutes without a look: one line, naming the whole wait.
        {425500, WaitLine::again, 7},
        {426000, WaitLine::none, 7},
    };
    WaitNotice wait = {};
    for (const Step& step : steps) {
        uint64_t minutes = 99;
        EXPECT_EQ(step.line, next_wait_line(&wait, step.now_ms, &minutes)) << step.now_ms << " ms";
        EXPECT_EQ(step.minutes, minutes) << step.now_ms << " ms";
    }
    EXPECT_TRUE(wait.said);
}
