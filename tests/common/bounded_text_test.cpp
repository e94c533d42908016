#include "common/bounded_text.h"

#include "common/bounded_text_string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Pieces put one after the other into every capacity from none to more than
// enough: the buffer holds the longest prefix that fits, always terminated,
// and the count is the whole text's, as snprintf's is.
TEST(BoundedText, HoldsWhatFitsAndCountsTheRest) {
    struct Case {
        std::vector<std::string_view> pieces;
        std::string text;
    } const cases[] = {
        {{}, ""},
        {{""}, ""},
        {{std::string_view(), "a", std::string_view()}, "a"},
        {{"abc"}, "abc"},
        {{"ab", "", "cd", "e"}, "abcde"},
        {{"a", "bcdefgh", "ij"}, "abcdefghij"},
    };
    for (const Case& c : cases) {
        for (size_t capacity = 1; capacity <= c.text.size() + 2; capacity++) {
            std::vector<char> buffer(capacity + 1, '#');
            BoundedText out = bounded_text(buffer.data(), capacity);
            for (std::string_view piece : c.pieces)
                text_put(&out, piece);
            size_t held = c.text.size() < capacity ? c.text.size() : capacity - 1;
            EXPECT_EQ(out.nbytes, c.text.size()) << c.text << " in " << capacity;
            EXPECT_EQ(text_held(out), held) << c.text << " in " << capacity;
            EXPECT_EQ(std::string(buffer.data()), c.text.substr(0, held))
                << c.text << " in " << capacity;
            // Nothing past the capacity is touched.
            EXPECT_EQ(buffer[capacity], '#') << c.text << " in " << capacity;
        }
        BoundedText count = bounded_text(nullptr, 0);
        for (std::string_view piece : c.pieces)
            text_put(&count, piece);
        EXPECT_EQ(count.nbytes, c.text.size()) << c.text;
        EXPECT_EQ(text_held(count), 0u) << c.text;
    }
}

TEST(BoundedText, IntegersInDecimal) {
    struct Case {
        int value;
        const char* text;
    } const cases[] = {
        {0, "0"},
        {7, "7"},
        {10, "10"},
        {-1, "-1"},
        {2147483647, "2147483647"},
        {INT_MIN, "-2147483648"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        BoundedText out = bounded_text(buffer, sizeof buffer);
        text_put(&out, "n=");
        text_put_int(&out, c.value);
        EXPECT_EQ(std::string(buffer), std::string("n=") + c.text) << c.value;
        EXPECT_EQ(std::to_string(c.value), c.text);
    }
    // Digits are cut like any other text.
    char small[4];
    BoundedText out = bounded_text(small, sizeof small);
    text_put_int(&out, -12345);
    EXPECT_STREQ(small, "-12");
    EXPECT_EQ(out.nbytes, 6u);
}

// The std::string form gives the whole text, however long, with no
// terminator of its own inside it.
TEST(BoundedText, StringFormHoldsTheWholeText) {
    std::string long_piece(5000, 'x');
    std::string text = bounded_text_string([&](BoundedText* out) {
        text_put(out, "a");
        text_put(out, long_piece);
        text_put_int(out, -5);
    });
    EXPECT_EQ(text, "a" + long_piece + "-5");
    EXPECT_EQ(strlen(text.c_str()), text.size());
    EXPECT_EQ(bounded_text_string([](BoundedText*) {}), "");
}

} // namespace
