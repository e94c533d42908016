#include "mac/key_value.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

TEST(KeyValue, LinesAreTrimmedSplitAndLowerCased) {
    KeyValueList list = parse_key_value_text("# java=/commented\r\n"
                                             "  JAVA = /opt/jdk  \r\n"
                                             "no equals sign\n"
                                             "\n"
                                             "java_params= -Dfoo=bar -Xss2m # kept\n"
                                             "Odd Key=  value with = inside");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].key, "java");
    EXPECT_EQ(list[0].value, "/opt/jdk");
    EXPECT_EQ(list[1].value, "-Dfoo=bar -Xss2m # kept");
    EXPECT_EQ(list[2].key, "odd key");
    EXPECT_EQ(list[2].value, "value with = inside");
}

TEST(KeyValue, LastLineWinsAndEmptyMeansUnset) {
    struct Case {
        const char* text;
        const char* java;
    } cases[] = {
        {"JAVA = /opt/jdk\njava=/first\njava=/second\n", "/second"},
        {"JAVA = /opt/jdk\n", "/opt/jdk"},
        {"java=/opt/jdk\njava=\n", ""},
        {"memory=512\n", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lookup_key(parse_key_value_text(c.text), "java"), c.java) << c.text;
}

TEST(KeyValue, ByteOrderMarkStaysInFirstKey) {
    KeyValueList list = parse_key_value_text("\xEF\xBB\xBFjava=/opt/jdk\nmemory=512\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, "\xEF\xBB\xBFjava");
    EXPECT_EQ(lookup_key(list, "java"), "");
    EXPECT_EQ(lookup_key(list, "memory"), "512");
}

TEST(KeyValue, InvalidUtf8GivesNothing) {
    EXPECT_TRUE(parse_key_value_text("java=/opt/jdk\nmemory=\xFF\n").empty());
}

TEST(KeyValue, UnicodeSpaceAroundKeyAndValue) {
    KeyValueList list = parse_key_value_text("\xC2\xA0Memory\xE2\x80\x83=\xE3\x80\x80"
                                             "50%\xC2\xA0");
    EXPECT_EQ(lookup_key(list, "memory"), "50%");
}

TEST(KeyValue, ReadsFilesAndToleratesMissingOnes) {
    EXPECT_TRUE(read_key_value_list("/nonexistent/MavroTest.conf").empty());
    char path[] = "/tmp/kv_test_XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string text = "java=/opt/jdk\r\nmemory = 50 %";
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    KeyValueList list = read_key_value_list(path);
    unlink(path);
    EXPECT_EQ(lookup_key(list, "java"), "/opt/jdk");
    EXPECT_EQ(lookup_key(list, "memory"), "50 %");
}
