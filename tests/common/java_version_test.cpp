#include "common/java_version.h"

#include <gtest/gtest.h>

namespace {

TEST(JavaVersion, FeatureFromText) {
    struct Case {
        const char* text;
        int feature;
    } const cases[] = {
        {"21.0.2", 21},    {"\"21\"", 21}, {"25", 25},  {"17-ea", 17}, {"\"1.8.0_392\"", 8},
        {"1.8.0_392", 8},  {"1", 0},       {"1-ea", 0}, {"", 0},       {"\"\"", 0},
        {"  \" \"26", 26}, {"abc", 0},     {"-3", -3},  {"1.", 0},     {"\"1.11.0\"", 11},
        {"\t21", 21},
    };
    for (const auto& c : cases)
        EXPECT_EQ(feature_version_from_text(c.text), c.feature) << c.text;
    // Beyond an int, atoi's nearest int.
    EXPECT_EQ(feature_version_from_text("99999999999"), 2147483647);
    EXPECT_EQ(feature_version_from_text("-99999999999"), -2147483647 - 1);
}

// The same texts read by each launcher's rule: the 1.x scheme is common, the
// reading of the numbers is not.
TEST(JavaVersion, EachFormReadsItsOwnNumbers) {
    struct Case {
        const char* text;
        int64_t leading_number; // Windows
        int64_t digit_runs;     // macOS
    } const cases[] = {
        {"\"1.8.0_392\"", 8, 8},
        {"\"25.0.1+8\"", 25, 25},
        {"17.0.9", 17, 17},
        {"1", 0, 0},
        {"\"\"", 0, 0},
        {"1.abc.9", 0, 9},  // atoi after the dot, or the next run of digits
        {"-3", -3, 3},      // a sign, or a separator
        {"v21", 0, 21},     // a leading letter ends atoi at once
        {"1-ea+11", 0, 11}, // no full stop after the 1
        {"4294967295", 2147483647, 4294967295},
        {"4294967296", 2147483647, 0}, // beyond 32 bits: unknown on macOS
        {"1.4294967296", 2147483647, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(feature_version_of(c.text, VersionText::leading_number), c.leading_number)
            << c.text;
        EXPECT_EQ(feature_version_of(c.text, VersionText::digit_runs), c.digit_runs) << c.text;
    }
}

TEST(JavaVersion, UsableFromTwentyOneWithoutUpperBound) {
    EXPECT_FALSE(is_usable_java_feature(0));
    EXPECT_FALSE(is_usable_java_feature(8));
    EXPECT_FALSE(is_usable_java_feature(20));
    EXPECT_TRUE(is_usable_java_feature(21));
    EXPECT_TRUE(is_usable_java_feature(99));
    EXPECT_TRUE(is_usable_java_feature(4294967295)); // a macOS version above any int
    EXPECT_LT(MINIMUM_JAVA_FEATURE, RECOMMENDED_JAVA_FEATURE);
}

TEST(JavaVersion, FindsTheQuotedTextAfterTheWordVersion) {
    const char* out = "openjdk version \"25\" 2025-09-16\nOpenJDK Runtime\n";
    const char* at = find_version_in_probe_output(out);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(*at, '"');
    EXPECT_EQ(feature_version_from_text(at), 25);
    EXPECT_EQ(find_version_in_probe_output("java version 21\n"), nullptr);
    EXPECT_EQ(find_version_in_probe_output("version  \"21\"\n"), nullptr);
    EXPECT_EQ(feature_version_from_text(
                  find_version_in_probe_output("Picked up X\njava version \"1.8.0_392\"\n")),
              8);
}

// Messages spell the numbers through these texts, narrow on macOS and wide on
// Windows; the users read the same words as before.
TEST(JavaVersion, MessageTextsNameTheNumbers) {
    EXPECT_STREQ("Java " MINIMUM_JAVA_TEXT " or later", "Java 21 or later");
    EXPECT_STREQ(L"install Java " RECOMMENDED_JAVA_TEXT L" or later", L"install Java 25 or later");
    EXPECT_EQ(MINIMUM_JAVA_FEATURE, 21);
    EXPECT_EQ(RECOMMENDED_JAVA_FEATURE, 25);
}

} // namespace
