#include "common/java_policy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Only the exact words count: the policy is written by the application, and
// anything else keeps the safe default.
TEST(JavaPolicy, OnlyExactWordsCount) {
    struct Case {
        const char* value;
        bool install_own;
        bool latest;
    } const cases[] = {
        {"true", true, false},    {"latest", false, true}, {"TRUE", false, false},
        {"Latest", false, false}, {" true", false, false}, {"latest ", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(policy_says_install_own(c.value), c.install_own) << c.value;
        EXPECT_EQ(track_follows_latest(c.value), c.latest) << c.value;
    }
    EXPECT_STREQ(feature_release_key("latest"), "most_recent_feature_release");
    for (const char* track : {"lts", "LTS", "Latest", "", "anything"})
        EXPECT_STREQ(feature_release_key(track), "most_recent_lts") << track;
}

TEST(JavaPolicy, ApiBaseEndsInASlash) {
    struct Case {
        const char* base;
        size_t max_nbytes;
        const char* result;
    } const cases[] = {
        {"http://127.0.0.1:8080/v3", SIZE_MAX, "http://127.0.0.1:8080/v3/"},
        {"http://127.0.0.1:8080/v3/", SIZE_MAX, "http://127.0.0.1:8080/v3/"},
        {"", SIZE_MAX, ""},
        // No room for the slash: the base stays as it is rather than grow.
        {"abc", 3, "abc"},
        {"abc", 4, "abc/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(api_base_with_slash(c.base, c.max_nbytes), c.result) << c.base;
    EXPECT_EQ(api_base_with_slash(DEFAULT_ADOPTIUM_API), DEFAULT_ADOPTIUM_API);
}

// The addresses Adoptium's API documents, for both launchers' systems.
TEST(JavaPolicy, QueriesAreAdoptiumsAddresses) {
    EXPECT_EQ(adoptium_releases_query("https://api.adoptium.net/v3/"),
              "https://api.adoptium.net/v3/info/available_releases");
    EXPECT_EQ(adoptium_asset_query("https://api.adoptium.net/v3/", "25", "windows", "x64"),
              "https://api.adoptium.net/v3/assets/latest/25/hotspot?architecture=x64"
              "&image_type=jre&os=windows&vendor=eclipse");
    EXPECT_EQ(adoptium_asset_query("http://127.0.0.1:8080/", "21", "mac", "aarch64"),
              "http://127.0.0.1:8080/assets/latest/21/hotspot?architecture=aarch64"
              "&image_type=jre&os=mac&vendor=eclipse");
}

// Windows writes the queries into its fixed buffer: the address is the same,
// cut to the buffer, and the count says that it was.
TEST(JavaPolicy, BoundedQueriesAreTheAddressesCut) {
    std::string whole =
        adoptium_asset_query("https://api.adoptium.net/v3/", "25", "windows", "x64");
    for (size_t capacity = 1; capacity <= whole.size() + 1; capacity++) {
        std::string buffer(capacity, '#');
        BoundedText out = bounded_text(&buffer[0], capacity);
        put_adoptium_asset_query(&out, "https://api.adoptium.net/v3/", "25", "windows", "x64");
        EXPECT_EQ(out.nbytes, whole.size());
        EXPECT_EQ(std::string(buffer.c_str()), whole.substr(0, capacity - 1)) << capacity;
    }
    char url[64];
    BoundedText out = bounded_text(url, sizeof url);
    put_adoptium_releases_query(&out, "http://127.0.0.1:8080/");
    EXPECT_STREQ(url, "http://127.0.0.1:8080/info/available_releases");
    EXPECT_EQ(text_held(out), strlen(url));
}

} // namespace
