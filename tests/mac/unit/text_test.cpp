#include "mac/text.h"

#include <gtest/gtest.h>

TEST(FormatMessage, FillsSlotsInOrder) {
    EXPECT_EQ(format_message("{} needs Java {}+", {"MavroTest", "21"}), "MavroTest needs Java 21+");
    // A slot's own braces are not filled again.
    EXPECT_EQ(format_message("a {} b {}", {"{}", "x"}), "a {} b x");
    EXPECT_EQ(format_message("{} and {}", {"one"}), "one and {}");
}

TEST(Utf8, ValidityAndReplacement) {
    struct Case {
        std::string bytes;
        bool valid;
        std::string replaced;
    } cases[] = {
        {"plain", true, "plain"},
        {"caf\xC3\xA9", true, "caf\xC3\xA9"},
        {"\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         false,
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},                 // overlong "/"
        {"\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"cut\xE2\x82", false, "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
        EXPECT_EQ(to_valid_utf8(c.bytes), c.replaced) << c.bytes;
    }
}

TEST(Utf8, TrimUsesUnicodeWhiteSpace) {
    EXPECT_EQ(trim_unicode_space(" \t x y \r\n"), "x y");
    // No-break space and ideographic space count; the zero-width space does not.
    EXPECT_EQ(trim_unicode_space("\xC2\xA0java\xE3\x80\x80"), "java");
    EXPECT_EQ(trim_unicode_space("\xE2\x80\x8Bjava"), "\xE2\x80\x8Bjava");
    EXPECT_EQ(trim_unicode_space(" \xE2\x80\x83 "), "");
}

TEST(Utf8, LowercaseBeyondAscii) {
    EXPECT_EQ(lowercase_text("JAVA_Params"), "java_params");
    EXPECT_EQ(lowercase_text("\xC3\x84RGER"), "\xC3\xA4rger");         // Ä
    EXPECT_EQ(lowercase_text("\xD0\x9F\xD0\xA0"), "\xD0\xBF\xD1\x80"); // Cyrillic ПР
}

TEST(SplitLines, LineFeedsAndCarriageReturns) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split_lines("a\r\nb\nc"), (V{"a", "b", "c"}));
    EXPECT_EQ(split_lines("a\n\nb\n"), (V{"a", "", "b"}));
    EXPECT_EQ(split_lines("a\r\r\n"), (V{"a\r"}));
    EXPECT_EQ(split_lines(""), V{});
}

TEST(OsErrorText, NamesTheNumber) {
    EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
}
