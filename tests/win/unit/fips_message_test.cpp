#include "win/fips_message.h"

#include <gtest/gtest.h>

TEST(FipsFailureMessage, WithJavasReason) {
    wchar_t message[FIPS_MESSAGE_CAPACITY];
    format_fips_failure_message(message, FIPS_MESSAGE_CAPACITY,
                                "FIPS mode can not start: no approved provider", L"MavroMFT",
                                L"C:\\App\\service_launcher.conf", L"C:\\App", L"run it again");
    EXPECT_STREQ(message,
                 L"MavroMFT did not start: Java ended with exit code 78 because FIPS mode could "
                 L"not start (-Dmavromft.fips=true in java_params of "
                 L"C:\\App\\service_launcher.conf). Java: FIPS mode can not start: no approved "
                 L"provider MavroMFT is not started again: fix what Java names (java -jar "
                 L"MavroFTP.jar -FIPS_CHECK in C:\\App lists it), then run it again.");
}

TEST(FipsFailureMessage, WithoutAReasonPointsToTheLog) {
    wchar_t message[FIPS_MESSAGE_CAPACITY];
    format_fips_failure_message(message, FIPS_MESSAGE_CAPACITY, "", L"MavroTest", L"s.conf",
                                L"D:\\w", L"start the service again");
    EXPECT_STREQ(message,
                 L"MavroTest did not start: Java ended with exit code 78 because FIPS mode could "
                 L"not start (-Dmavromft.fips=true in java_params of s.conf). Java's reason is in "
                 L"the log above. MavroTest is not started again: fix what Java names (java -jar "
                 L"MavroFTP.jar -FIPS_CHECK in D:\\w lists it), then start the service again.");
}

TEST(FipsFailureMessage, ReasonIsDecodedFromUtf8) {
    wchar_t message[FIPS_MESSAGE_CAPACITY];
    format_fips_failure_message(message, FIPS_MESSAGE_CAPACITY, "FIPS mode can not start: \xC3\xBC",
                                L"MavroMFT", L"s", L"w", L"a");
    EXPECT_NE(wcsstr(message, L"Java: FIPS mode can not start: \u00FC MavroMFT is not"), nullptr);
}

TEST(FipsFailureMessage, LongTextIsCutToTheBuffer) {
    std::string reason = "FIPS mode can not start " + std::string(999, 'x');
    std::wstring folder(4000, L'f');
    wchar_t message[FIPS_MESSAGE_CAPACITY];
    format_fips_failure_message(message, FIPS_MESSAGE_CAPACITY, reason.c_str(), L"MavroMFT",
                                folder.c_str(), L"w", L"a");
    EXPECT_EQ(wcslen(message), FIPS_MESSAGE_CAPACITY - 1);
}
