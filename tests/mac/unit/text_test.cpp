#include "mac/text.h"

#include <gtest/gtest.h>

TEST(FormatMessage, FillsSlotsInOrder) {
    EXPECT_EQ(format_message("{} needs Java {}+", {"MavroTest", "21"}), "MavroTest needs Java 21+");
    EXPECT_EQ(format_message("a {} b", {"{}", "x"}), "a {} b");
    EXPECT_EQ(format_message("{} and {}", {"one"}), "one and {}");
}
