#include "common/download_resume.h"

#include <gtest/gtest.h>

TEST(ContentRange, ReadsWhatRfc9110Allows) {
    struct Case {
        const char* text;
        bool ok;
        bool satisfied;
        uint64_t first, last, complete;
    } cases[] = {
        {"bytes 400000-1499999/1500000", true, true, 400000, 1499999, 1500000},
        {"BYTES 0-0/1", true, true, 0, 0, 1},
        {"bytes 10-19/*", true, true, 10, 19, 0},
        {"bytes */1500000", true, false, 0, 0, 1500000},
        {"bytes 999999999999999999-999999999999999999/*", true, true, 999999999999999999ull,
         999999999999999999ull, 0},
        // 19 digits could wrap a sum; never read.
        {"bytes 1000000000000000000-1000000000000000001/*", false, false, 0, 0, 0},
        {"bytes 20-10/100", false, false, 0, 0, 0},  // last before first
        {"bytes 10-100/100", false, false, 0, 0, 0}, // last at the complete length
        {"bytes 10-19/0", false, false, 0, 0, 0},
        {"bytes 10-19", false, false, 0, 0, 0},
        {"bytes 10-/100", false, false, 0, 0, 0},
        {"bytes -19/100", false, false, 0, 0, 0},
        {"bytes  10-19/100", false, false, 0, 0, 0}, // one blank after the unit
        {"bytes 10-19/100 ", false, false, 0, 0, 0},
        {"bytes 1 0-19/100", false, false, 0, 0, 0},
        {"bytes +10-19/100", false, false, 0, 0, 0},
        {"items 10-19/100", false, false, 0, 0, 0},
        {"bytes */*", false, false, 0, 0, 0},
        {"bytes", false, false, 0, 0, 0},
        {"", false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ContentRange range = {true, 7, 7, 7};
        ASSERT_EQ(parse_content_range(c.text, &range), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(range.satisfied, c.satisfied) << c.text;
        EXPECT_EQ(range.first, c.first) << c.text;
        EXPECT_EQ(range.last, c.last) << c.text;
        EXPECT_EQ(range.complete, c.complete) << c.text;
    }
}

TEST(RangedAnswer, OnlyAPartThatContinuesTheBytesKeptIsAppended) {
    struct Case {
        const char* label;
        uint32_t status;
        const char* content_range;
        uint64_t known_complete;
        RangedAnswer answer;
        uint64_t complete;
    } cases[] = {
        {"the rest", 206, "bytes 400-999/1000", 1000, RANGED_ANSWER_CONTINUES, 1000},
        {"the rest, length named now", 206, "bytes 400-999/1000", 0, RANGED_ANSWER_CONTINUES, 1000},
        {"the rest of a whole not known", 206, "bytes 400-999/*", 0, RANGED_ANSWER_CONTINUES, 0},
        {"the rest, whole known before", 206, "bytes 400-999/*", 1000, RANGED_ANSWER_CONTINUES,
         1000},
        {"Range ignored", 200, nullptr, 1000, RANGED_ANSWER_START_OVER, 1000},
        {"a part from an earlier byte", 206, "bytes 0-999/1000", 1000, RANGED_ANSWER_START_OVER,
         1000},
        {"a part from a later byte", 206, "bytes 401-999/1000", 1000, RANGED_ANSWER_START_OVER,
         1000},
        {"a whole of another length", 206, "bytes 400-1999/2000", 1000, RANGED_ANSWER_START_OVER,
         1000},
        {"206 without Content-Range", 206, nullptr, 1000, RANGED_ANSWER_START_OVER, 1000},
        {"206 with a Content-Range unread", 206, "bytes 400-999", 1000, RANGED_ANSWER_START_OVER,
         1000},
        {"206 unsatisfied form", 206, "bytes */1000", 1000, RANGED_ANSWER_START_OVER, 1000},
        {"not satisfiable", 416, "bytes */300", 1000, RANGED_ANSWER_START_OVER, 1000},
        {"server busy", 503, nullptr, 1000, RANGED_ANSWER_REFUSED, 1000},
        {"gone", 404, nullptr, 1000, RANGED_ANSWER_REFUSED, 1000},
    };
    for (const Case& c : cases) {
        uint64_t complete = 12345;
        EXPECT_EQ(ranged_answer(c.status, c.content_range, 400, c.known_complete, &complete),
                  c.answer)
            << c.label;
        EXPECT_EQ(complete, c.complete) << c.label;
    }
}

TEST(NextDownloadStep, ResumesOnlyWhatBrokeAndOnlyThreeTimes) {
    struct Case {
        DownloadEnd end;
        bool resuming;
        int tries_used;
        DownloadStep step;
    } cases[] = {
        {DOWNLOAD_END_COMPLETE, false, 0, DOWNLOAD_STEP_DONE},
        {DOWNLOAD_END_COMPLETE, true, 3, DOWNLOAD_STEP_DONE},
        // A first GET without a body fails as it always did (404, no connection).
        {DOWNLOAD_END_UNANSWERED, false, 0, DOWNLOAD_STEP_FAIL},
        {DOWNLOAD_END_BROKE, false, 0, DOWNLOAD_STEP_RESUME},
        {DOWNLOAD_END_BROKE, true, 1, DOWNLOAD_STEP_RESUME},
        {DOWNLOAD_END_BROKE, true, 2, DOWNLOAD_STEP_RESUME},
        {DOWNLOAD_END_BROKE, true, 3, DOWNLOAD_STEP_FAIL},
        // Once resuming, a try that gets no answer is a failed try like a break.
        {DOWNLOAD_END_UNANSWERED, true, 1, DOWNLOAD_STEP_RESUME},
        {DOWNLOAD_END_UNANSWERED, true, 3, DOWNLOAD_STEP_FAIL},
        // Starting over costs no try: the server answered.
        {DOWNLOAD_END_START_OVER, true, 3, DOWNLOAD_STEP_START_OVER},
        {DOWNLOAD_END_FINAL, false, 0, DOWNLOAD_STEP_FAIL},
        {DOWNLOAD_END_FINAL, true, 1, DOWNLOAD_STEP_FAIL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(next_download_step(c.end, c.resuming, c.tries_used), c.step)
            << c.end << " " << c.resuming << " " << c.tries_used;
}

TEST(ResumePause, GrowsWithEachTry) {
    EXPECT_EQ(download_resume_pause_ms(1, DOWNLOAD_RESUME_FIRST_PAUSE_MS), 1000u);
    EXPECT_EQ(download_resume_pause_ms(2, DOWNLOAD_RESUME_FIRST_PAUSE_MS), 2000u);
    EXPECT_EQ(download_resume_pause_ms(3, DOWNLOAD_RESUME_FIRST_PAUSE_MS), 4000u);
    EXPECT_EQ(download_resume_pause_ms(2, 10), 20u);
    // Out of range stays within the tries' pauses.
    EXPECT_EQ(download_resume_pause_ms(0, 10), 10u);
    EXPECT_EQ(download_resume_pause_ms(9, 10), 40u);
}
