#include "common/own_java_marker.h"

#include "common/adoptium_key.h"

#include <gtest/gtest.h>
#include <wchar.h>

#include <algorithm>

namespace {

// Both launchers write the same twelve lines; only the system names differ.
TEST(OwnJavaMarker, TwelveLinesForEachSystem) {
    struct Case {
        const char* os;
        const char* arch;
    } const cases[] = {{"windows", "x64"}, {"mac", "aarch64"}};
    for (const Case& c : cases) {
        std::string text = own_java_marker_text(
            {"jdk-25.0.1+8", "25", "Latest", c.os, c.arch, "OpenJDK25U-jre.tar.gz",
             "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef",
             "2026-03-02T09:05:03Z"});
        EXPECT_EQ(text, std::string("# MavroMFT's own Java (design/72). Only a Java folder with "
                                    "this file is kept up to date by MavroMFT.\n"
                                    "vendor=Eclipse Adoptium\n"
                                    "release=jdk-25.0.1+8\n"
                                    "feature=25\n"
                                    "track=Latest\n"
                                    "os=") +
                            c.os + "\narch=" + c.arch +
                            "\narchive=OpenJDK25U-jre.tar.gz\n"
                            "archive_sha256=0123456789abcdef0123456789abcdef0123456789abcdef"
                            "0123456789abcdef\n"
                            "signed_by=3B04D753C9050D9A5D343F39843C48A565F8F04B\n"
                            "installed=2026-03-02T09:05:03Z\n"
                            "installed_by=starter\n")
            << c.os;
    }
}

// The fingerprint is the one the key check derives from the embedded key.
TEST(OwnJavaMarker, SignedByTheEmbeddedKey) {
    std::string text = own_java_marker_text({});
    EXPECT_NE(text.find(std::string("\nsigned_by=") + kAdoptiumKeyFingerprint + "\n"),
              std::string::npos);
    // Empty fields still give every line.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 12);
    EXPECT_NE(text.find("\ninstalled=\n"), std::string::npos);
}

TEST(OwnJavaMarker, OneNameForBothSystems) {
    EXPECT_STREQ(OWN_JAVA_MARKER_NAME, "mavroftp-java.txt");
    EXPECT_EQ(wcscmp(OWN_JAVA_MARKER_WIDE.text, L"mavroftp-java.txt"), 0);
}

} // namespace
