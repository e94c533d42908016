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
}

TEST(JavaVersion, UsableFromTwentyOneWithoutUpperBound) {
    EXPECT_FALSE(is_usable_java_feature(0));
    EXPECT_FALSE(is_usable_java_feature(8));
    EXPECT_FALSE(is_usable_java_feature(20));
    EXPECT_TRUE(is_usable_java_feature(21));
    EXPECT_TRUE(is_usable_java_feature(99));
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

} // namespace
