#include "common/adoptium_package.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kLink = "https://example.test/a.tar.gz";
const std::string kChecksum(64, 'a');

TEST(AdoptiumPackage, CompleteNeedsLinkChecksumAndPlainName) {
    struct Case {
        const char* what;
        std::string link;
        std::string checksum;
        std::string name;
        bool complete;
    } const cases[] = {
        {"all there", kLink, kChecksum, "OpenJDK25U-jre.tar.gz", true},
        {"no name at all", kLink, kChecksum, "", true},
        {"no link", "", kChecksum, "a.zip", false},
        {"63 characters", kLink, std::string(63, 'a'), "a.zip", false},
        {"65 characters", kLink, std::string(65, 'a'), "a.zip", false},
        {"not hexadecimal, but 64 long", kLink, std::string(64, 'z'), "a.zip", true},
        {"a slash", kLink, kChecksum, "sub/a.zip", false},
        {"a backslash", kLink, kChecksum, "sub\\a.zip", false},
        {"only a backslash", kLink, kChecksum, "\\", false},
        // 64 characters, but 128 bytes: no SHA-256 in hexadecimal.
        {"non-ASCII", kLink, std::string(64, 'a').replace(0, 1, "\xC3\xA4"), "a.zip", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(package_is_complete(c.link, c.checksum, c.name), c.complete) << c.what;
}

} // namespace
