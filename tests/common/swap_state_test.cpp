#include "common/swap_state.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

TEST(SwapState, ParsesFieldsAsTheScanDoes) {
    struct Case {
        const char* text;
        const char* replaced;
        const char* installed;
        int count;
    } const cases[] = {
        {"jdk-21.0.1+12 jdk-21.0.2+13 0\n", "jdk-21.0.1+12", "jdk-21.0.2+13", 0},
        {"none jdk-25+36 2\n", "none", "jdk-25+36", 2},
        {"", "", "", 0},
        {"\n \n", "", "", 0},
        {"garbage", "garbage", "", 0},
        {"a b notanumber", "a", "b", 0},
        {"a b 7 trailing", "a", "b", 7},
    };
    for (const auto& c : cases) {
        SwapState s;
        memset(&s, 'x', sizeof s);
        parse_swap_state(c.text, &s);
        EXPECT_STREQ(s.replaced_release, c.replaced) << c.text;
        EXPECT_STREQ(s.new_release, c.installed) << c.text;
        EXPECT_EQ(s.start_count, c.count) << c.text;
    }
}

TEST(SwapState, ReleaseLongerThan127BytesIsSplit) {
    std::string text(200, 'r');
    text += " n 1\n";
    SwapState s;
    parse_swap_state(text.c_str(), &s);
    EXPECT_EQ(strlen(s.replaced_release), 127u);
    // The scan goes on where the first field stopped, as sscanf does.
    EXPECT_EQ(std::string(s.new_release), std::string(73, 'r'));
}

TEST(SwapState, FormatsOneLineAndRoundTrips) {
    SwapState s = {};
    strcpy(s.replaced_release, "unknown");
    strcpy(s.new_release, "jdk-25+36");
    s.start_count = 1;
    char line[SWAP_LINE_CAPACITY];
    size_t n = format_swap_state(&s, line);
    EXPECT_STREQ(line, "unknown jdk-25+36 1\n");
    EXPECT_EQ(n, strlen(line));
    SwapState back;
    parse_swap_state(line, &back);
    EXPECT_STREQ(back.replaced_release, "unknown");
    EXPECT_STREQ(back.new_release, "jdk-25+36");
    EXPECT_EQ(back.start_count, 1);
}

TEST(SwapState, LongestFieldsFitTheLine) {
    SwapState s = {};
    memset(s.replaced_release, 'a', 127);
    memset(s.new_release, 'b', 127);
    s.start_count = -2147483647 - 1;
    char line[SWAP_LINE_CAPACITY];
    size_t n = format_swap_state(&s, line);
    EXPECT_EQ(n, strlen(line));
    EXPECT_EQ(line[n - 1], '\n');
}

} // namespace

namespace {

// The swap writes 0 and counts its own start to 1; the next start counts 2;
// a third start that still finds the state file takes the new Java back.
TEST(SwapState, TrialAllowsTwoStarts) {
    SwapState s = {};
    EXPECT_FALSE(count_trial_start(&s));
    EXPECT_EQ(s.start_count, 1);
    EXPECT_FALSE(count_trial_start(&s));
    EXPECT_EQ(s.start_count, 2);
    EXPECT_TRUE(count_trial_start(&s));
    SwapState high = {};
    high.start_count = 40;
    EXPECT_TRUE(count_trial_start(&high));
}

} // namespace
