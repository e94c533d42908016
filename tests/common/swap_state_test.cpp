#include "common/swap_state.h"

#include <gtest/gtest.h>
#include <limits.h>
#include <string.h>

namespace {

TEST(SwapState, ReadsTheFieldsOfEachForm) {
    struct Case {
        std::string text;
        const char* replaced;
        const char* installed;
        int scan_count;  // Windows
        int words_count; // macOS
    } const cases[] = {
        {"jdk-21.0.1+12 jdk-21.0.2+13 0\n", "jdk-21.0.1+12", "jdk-21.0.2+13", 0, 0},
        {"none jdk-25+36 2\n", "none", "jdk-25+36", 2, 2},
        {"", "", "", 0, 0},
        {"\n \n", "", "", 0, 0},
        {"garbage", "garbage", "", 0, 0},
        {"a b notanumber", "a", "b", 0, 0},
        {"a b 7 trailing", "a", "b", 7, 7},
        {"a\tb\n\n+1", "a", "b", 1, 1},
        // %d stops at the first byte that is not a digit; macOS wants the whole word.
        {"a b 7x", "a", "b", 7, 0},
        // Beyond an int: as many starts as an int holds, or (macOS) not a 32-bit number.
        {"a b 4294967295", "a", "b", INT_MAX, INT_MAX},
        {"a b 4294967296", "a", "b", INT_MAX, 0},
    };
    for (const Case& c : cases) {
        SwapState s;
        memset(&s, 'x', sizeof s);
        parse_swap_state(c.text.c_str(), &s);
        EXPECT_STREQ(s.replaced_release, c.replaced) << c.text;
        EXPECT_STREQ(s.new_release, c.installed) << c.text;
        EXPECT_EQ(s.start_count, c.scan_count) << c.text;

        SwapFields words = read_swap_fields(c.text, SwapLineForm::words);
        EXPECT_EQ(words.replaced_release, c.replaced) << c.text;
        EXPECT_EQ(words.new_release, c.installed) << c.text;
        EXPECT_EQ(words.start_count, c.words_count) << c.text;
    }
}

TEST(SwapState, OnlyMacOsSplitsAtUnicodeSpace) {
    const std::string no_break_space = "\xC2\xA0";
    std::string text = "a" + no_break_space + "b c";
    SwapFields scan = read_swap_fields(text, SwapLineForm::scan);
    EXPECT_EQ(scan.replaced_release, "a" + no_break_space + "b");
    EXPECT_EQ(scan.new_release, "c");
    SwapFields words = read_swap_fields(text, SwapLineForm::words);
    EXPECT_EQ(words.replaced_release, "a");
    EXPECT_EQ(words.new_release, "b");
}

// A count below 0 must not buy a new Java more starts than the trial gives.
TEST(SwapState, NegativeCountCountsAsZero) {
    for (SwapLineForm form : {SwapLineForm::scan, SwapLineForm::words}) {
        for (const char* text : {"a b -1\n", "a b -40\n", "a b -2147483648\n", "a b -0\n"}) {
            int count = read_swap_fields(text, form).start_count;
            EXPECT_EQ(count, 0) << text;
            EXPECT_FALSE(count_trial_start(&count)) << text;
            EXPECT_FALSE(count_trial_start(&count)) << text;
            EXPECT_TRUE(count_trial_start(&count)) << text;
        }
    }
}

// Each release is bounded: a name longer than the field never overflows it,
// and the line written back stays within its capacity.
TEST(SwapState, LongReleaseStaysInItsBounds) {
    std::string text = std::string(200, 'r') + " n 1\n";
    SwapState s;
    parse_swap_state(text.c_str(), &s);
    EXPECT_EQ(std::string(s.replaced_release), std::string(SWAP_RELEASE_CAPACITY - 1, 'r'));
    EXPECT_LT(strlen(s.new_release), SWAP_RELEASE_CAPACITY);
    char line[SWAP_LINE_CAPACITY];
    size_t n = format_swap_state(&s, line);
    EXPECT_EQ(n, strlen(line));
    EXPECT_LT(n, SWAP_LINE_CAPACITY);
    // macOS keeps a release whole.
    EXPECT_EQ(read_swap_fields(text, SwapLineForm::words).replaced_release, std::string(200, 'r'));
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
    EXPECT_EQ(swap_state_line("unknown", "jdk-25+36", 1), line);
    SwapState back;
    parse_swap_state(line, &back);
    EXPECT_STREQ(back.replaced_release, "unknown");
    EXPECT_STREQ(back.new_release, "jdk-25+36");
    EXPECT_EQ(back.start_count, 1);
    SwapFields words = read_swap_fields(line, SwapLineForm::words);
    EXPECT_EQ(words.replaced_release, "unknown");
    EXPECT_EQ(words.new_release, "jdk-25+36");
    EXPECT_EQ(words.start_count, 1);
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
    int count = 0;
    EXPECT_FALSE(count_trial_start(&count));
    EXPECT_EQ(count, 1);
    EXPECT_FALSE(count_trial_start(&count));
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(count_trial_start(&count));
    for (int high : {40, INT_MAX}) {
        EXPECT_TRUE(count_trial_start(&high)) << high;
    }
}

} // namespace
