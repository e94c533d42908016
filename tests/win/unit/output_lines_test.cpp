#include "win/output_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct CollectedLine {
    std::string text;
    bool overflow;
};

// Feeds the chunks as the pump reads them and collects the complete lines.
static std::vector<CollectedLine> lines_of(const std::vector<std::string>& chunks) {
    std::vector<CollectedLine> lines;
    JavaOutputLine line;
    clear_java_line(&line);
    for (const std::string& chunk : chunks) {
        size_t at = 0;
        while (at < chunk.size()) {
            bool complete = false;
            at += take_java_line_bytes(&line, chunk.data() + at, chunk.size() - at, &complete);
            if (complete) {
                lines.push_back({line.text, line.overflow});
                clear_java_line(&line);
            }
        }
    }
    return lines;
}

TEST(JavaOutputLines, CrLfAndLfEndLinesAlike) {
    auto lines = lines_of({"one\r\ntwo\nthree\r\n"});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "one");
    EXPECT_EQ(lines[1].text, "two");
    EXPECT_EQ(lines[2].text, "three");
}

TEST(JavaOutputLines, LineSplitAcrossReadsIsWhole) {
    auto lines = lines_of({"MAVROFTP_LAUNCHER:stop_", "timeout_secs=1", "20\r", "\nnext"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "MAVROFTP_LAUNCHER:stop_timeout_secs=120");
    EXPECT_EQ(stop_timeout_from_line(lines[0].text.c_str()), 120);
}

TEST(JavaOutputLines, BytesAfterTheLastLineEndAreNoLine) {
    EXPECT_TRUE(lines_of({"MAVROFTP_LAUNCHER:stop_timeout_secs=9"}).empty());
}

TEST(JavaOutputLines, OverlongLineKeepsItsFirst1023Bytes) {
    std::string long_line = "FIPS mode can not start" + std::string(1500 - 23, 'r');
    auto lines = lines_of({long_line.substr(0, 700), long_line.substr(700) + "\nshort\n"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].overflow);
    EXPECT_EQ(lines[0].text, long_line.substr(0, 1023));
    EXPECT_FALSE(lines[1].overflow);
    EXPECT_EQ(lines[1].text, "short");
}

TEST(JavaOutputLines, ExactlyFullLineIsNoOverflow) {
    auto lines = lines_of({std::string(1023, 'a') + "\n" + std::string(1024, 'b') + "\n"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].overflow);
    EXPECT_TRUE(lines[1].overflow);
}

TEST(StopTimeoutLine, NumbersAreReadAsAtolReadsThem) {
    struct Case {
        const char* line;
        LONG seconds;
    } cases[] = {
        {"MAVROFTP_LAUNCHER:stop_timeout_secs=120", 120},
        {"MAVROFTP_LAUNCHER:stop_timeout_secs=90s", 90},
        {"MAVROFTP_LAUNCHER:stop_timeout_secs= +30", 30},
        {"MAVROFTP_LAUNCHER:stop_timeout_secs=0", 0},
        {"MAVROFTP_LAUNCHER:stop_timeout_secs=-5", -5},
        {"MAVROFTP_LAUNCHER:stop_timeout_secs=ten", 0},
        {"MAVROFTP_LAUNCHER:stop_timeout_secs=", 0},
        {"MAVROFTP_LAUNCHER:stop_timeout_secs=99999999999", 0x7fffffff},
        {" MAVROFTP_LAUNCHER:stop_timeout_secs=120", 0},
        {"mavroftp_launcher:stop_timeout_secs=120", 0},
        {"MAVROFTP_LAUNCHER:other=120", 0},
        {"MAVROFTP_LAUNCHER:stop_timeout_secs", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stop_timeout_from_line(c.line), c.seconds) << c.line;
}

TEST(FipsLine, BeginsWithTheTextCaseSensitively) {
    EXPECT_TRUE(is_fips_line("FIPS mode can not start: no provider"));
    EXPECT_TRUE(is_fips_line("FIPS mode can not start"));
    EXPECT_FALSE(is_fips_line("FIPS mode can not star"));
    EXPECT_FALSE(is_fips_line(" FIPS mode can not start"));
    EXPECT_FALSE(is_fips_line("fips mode can not start"));
}
