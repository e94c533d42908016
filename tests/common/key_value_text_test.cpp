#include "common/key_value_text.h"

#include <gtest/gtest.h>
#include <string.h>

namespace {

struct Case {
    const char* text;
    const char* key;
    bool found;
    const char* value;
};

const Case cases[] = {
    {"install_own=true\ninstall_own=false\n", "install_own", true, "false"}, // last wins
    {"install_own= true\n", "install_own", true, " true"},                   // leading blank kept
    {"install_own=true  \r\n", "install_own", true, "true"},      // trailing blanks and CR go
    {"install_own=true\t\n", "install_own", true, "true\t"},      // only CR and space are trimmed
    {"\xEF\xBB\xBFinstall_own=true\n", "install_own", false, ""}, // a BOM hides the first key
    {"api=\n", "api", true, ""},
    {"api\n", "api", false, ""},
    {"api =x\n", "api", false, ""},
    {"#api=x\n", "api", false, ""},
    {"API=x\n", "api", false, ""},       // exact bytes
    {"apix=1\napi=2", "api", true, "2"}, // last line without LF
    {"JAVA_VERSION=\"21.0.2\"\n", "JAVA_VERSION", true, "\"21.0.2\""},
    {"a=1\nb=two=2\n", "b", true, "two=2"},
    {"ready=1 \n", "ready", true, "1"},
    {"", "api", false, ""},
};

TEST(KeyValueText, FindsKeysByTheLineRules) {
    for (const Case& c : cases) {
        char value[64] = "";
        EXPECT_EQ(find_key_value(c.text, c.key, value, sizeof value), c.found) << c.text;
        if (c.found) {
            EXPECT_STREQ(value, c.value) << c.text;
        }
    }
}

TEST(KeyValueText, CutsToCapacityMinusOne) {
    char value[4] = "zzz";
    EXPECT_TRUE(find_key_value("track=latest\n", "track", value, sizeof value));
    EXPECT_STREQ(value, "lat");
    char one[1] = {'q'};
    EXPECT_TRUE(find_key_value("track=latest\n", "track", one, sizeof one));
    EXPECT_EQ(one[0], '\0');
}

TEST(KeyValueText, NulEndsTheText) {
    const char text[] = "a=1\n\0a=2\n";
    char value[8] = "";
    EXPECT_TRUE(find_key_value(text, "a", value, sizeof value));
    EXPECT_STREQ(value, "1");
}

TEST(KeyValueText, MissLeavesBufferAlone) {
    char value[8] = "keep";
    EXPECT_FALSE(find_key_value("other=1\n", "a", value, sizeof value));
    EXPECT_STREQ(value, "keep");
}

} // namespace
