#include "common/own_java_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(OwnJavaNames, PolicyPathJoinsItsPartsWithTheSystemsSeparator) {
    EXPECT_STREQ(JAVA_POLICY_PATH.text, "backup/updates/java_policy");
    EXPECT_EQ(std::wstring(JAVA_POLICY_PATH_WIDE.text), L"backup\\updates\\java_policy");
}

TEST(OwnJavaNames, WideNamesAreTheNarrowOnesLetterForLetter) {
    EXPECT_EQ(std::wstring(STAGED_JAVA_FOLDER_WIDE.text), L"Java.new");
    EXPECT_EQ(std::wstring(JAVA_DOWNLOAD_FILE_WIDE.text), L"Java.download");
    EXPECT_EQ(std::wstring(INSTALL_LOCK_FILE_WIDE.text), L"Java.lock");
}
