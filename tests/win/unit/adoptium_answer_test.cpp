#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "provisioning/adoptium.h"

namespace {

const char releases[] = R"({
  "available_lts_releases": [8, 11, 17, 21, 25],
  "most_recent_feature_release": 26,
  "most_recent_lts": 25
})";

TEST(FeatureRelease, TrackChoosesTheKey) {
    struct Case {
        const char* answer;
        const char* track;
        bool found;
        const char* feature;
    } const cases[] = {
        {releases, "lts", true, "25"},
        {releases, "latest", true, "26"},
        {releases, "LATEST", true, "25"}, // only the exact word follows feature releases
        {releases, "", true, "25"},
        {R"({"most_recent_lts": "25"})", "lts", true, "25"},
        {R"({"most_recent_lts": null})", "lts", false, ""},
        {R"({"most_recent_lts": -25})", "lts", false, ""},
        {R"({"most_recent_feature_release": 26})", "lts", false, ""},
        {"", "lts", false, ""},
    };
    for (const Case& c : cases) {
        char feature[sizeof ReleaseAsset().feature] = "x";
        EXPECT_EQ(read_feature_release(c.answer, strlen(c.answer), c.track, feature), c.found)
            << c.answer << " / " << c.track;
        EXPECT_STREQ(feature, c.feature) << c.answer << " / " << c.track;
    }
}

TEST(FeatureRelease, LongNumberIsCutToTheField) {
    const char answer[] = R"({"most_recent_lts": 12345678901234567890})";
    char feature[sizeof ReleaseAsset().feature];
    EXPECT_TRUE(read_feature_release(answer, strlen(answer), "lts", feature));
    EXPECT_STREQ(feature, "123456789012345");
}

const std::string checksum = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// An assets answer shaped like Adoptium's, with the package's fields given.
std::string asset_answer(const std::string& package_fields,
                         const std::string& release_name = "\"jdk-25.0.1+8\"") {
    return "[{\"binary\": {\"architecture\": \"x64\", \"image_type\": \"jre\",\n"
           "  \"package\": {" +
           package_fields +
           "}, \"project\": \"jdk\"},\n"
           " \"release_name\": " +
           release_name + ", \"vendor\": \"eclipse\"}]";
}

std::string full_package(const std::string& name = "OpenJDK25U-jre_x64_windows.zip",
                         const std::string& sum = checksum) {
    return "\"checksum\": \"" + sum + "\", \"link\": \"https://example.invalid/jre.zip\", " +
           "\"name\": \"" + name + "\", \"signature_link\": \"https://example.invalid/jre.sig\", " +
           "\"size\": 47245310";
}

AssetAnswer read(const std::string& answer, ReleaseAsset* asset) {
    memset(asset, 0, sizeof *asset);
    return read_release_asset(answer.data(), answer.size(), asset);
}

TEST(ReleaseAssetAnswer, CompleteAnswerFillsEveryField) {
    ReleaseAsset asset;
    ASSERT_EQ(read(asset_answer(full_package()), &asset), AssetAnswer::complete);
    EXPECT_STREQ(asset.link, "https://example.invalid/jre.zip");
    EXPECT_EQ(asset.checksum, checksum);
    EXPECT_STREQ(asset.name, "OpenJDK25U-jre_x64_windows.zip");
    EXPECT_STREQ(asset.size, "47245310");
    EXPECT_STREQ(asset.signature_link, "https://example.invalid/jre.sig");
    EXPECT_STREQ(asset.release_name, "jdk-25.0.1+8");
}

TEST(ReleaseAssetAnswer, WhatMakesAnAnswerUsable) {
    std::string upper = checksum;
    for (char& c : upper)
        c = (char)toupper((unsigned char)c);
    struct Case {
        const char* what;
        std::string answer;
        AssetAnswer expected;
    } const cases[] = {
        {"upper-case checksum", asset_answer(full_package("a.zip", upper)), AssetAnswer::complete},
        {"63 digits", asset_answer(full_package("a.zip", checksum.substr(1))),
         AssetAnswer::incomplete},
        {"65 digits", asset_answer(full_package("a.zip", checksum + "0")), AssetAnswer::incomplete},
        {"name with a slash", asset_answer(full_package("x/a.zip")), AssetAnswer::incomplete},
        {"name with a backslash", asset_answer(full_package("x\\\\a.zip")),
         AssetAnswer::incomplete},
        {"empty name", asset_answer(full_package("")), AssetAnswer::complete},
        {"no link", asset_answer("\"checksum\": \"" + checksum + "\", \"name\": \"a.zip\""),
         AssetAnswer::incomplete},
        {"no release name", asset_answer(full_package(), "null"), AssetAnswer::incomplete},
        {"no size or signature",
         asset_answer("\"checksum\": \"" + checksum + "\", \"link\": \"https://x/a.zip\""),
         AssetAnswer::complete},
        {"empty list", "[]", AssetAnswer::no_package},
        {"package without an object", "{\"package\": 5}", AssetAnswer::no_package},
        {"object never closed", "{\"package\": {\"link\": \"x\"", AssetAnswer::no_package},
    };
    for (const Case& c : cases) {
        ReleaseAsset asset;
        EXPECT_EQ(read(c.answer, &asset), c.expected) << c.what;
    }
}

TEST(ReleaseAssetAnswer, ChecksumIsLowerCased) {
    ReleaseAsset asset;
    std::string mixed = "ABCDEF" + checksum.substr(6);
    ASSERT_EQ(read(asset_answer(full_package("a.zip", mixed)), &asset), AssetAnswer::complete);
    EXPECT_EQ(asset.checksum, "abcdef" + checksum.substr(6));
}

TEST(ReleaseAssetAnswer, PackageEndsAtTheFirstClosingBrace) {
    // The nested object closes the package: the link after it is not found.
    ReleaseAsset asset;
    std::string answer = asset_answer("\"checksum\": \"" + checksum +
                                      "\", \"meta\": {\"a\": 1}, \"link\": \"https://x/a.zip\"");
    EXPECT_EQ(read(answer, &asset), AssetAnswer::incomplete);
    EXPECT_STREQ(asset.link, "");
}

TEST(ReleaseAssetAnswer, ReleaseNameIsSearchedInTheWholeAnswer) {
    // Before the package, as long as it is the first occurrence.
    std::string answer = "[{\"release_name\": \"jdk-21.0.9+10\", \"binary\": {\"package\": {" +
                         full_package() + "}}}]";
    ReleaseAsset asset;
    ASSERT_EQ(read(answer, &asset), AssetAnswer::complete);
    EXPECT_STREQ(asset.release_name, "jdk-21.0.9+10");
}

TEST(ReleaseAssetAnswer, SpacingAroundTheColonAndEscapedQuotes) {
    ReleaseAsset asset;
    std::string spaced =
        asset_answer("\"checksum\": \"" + checksum + "\", \"link\" \r\n\t:\n \"https://x/a.zip\"");
    ASSERT_EQ(read(spaced, &asset), AssetAnswer::complete);
    EXPECT_STREQ(asset.link, "https://x/a.zip");

    std::string vertical_tab =
        asset_answer("\"checksum\": \"" + checksum + "\", \"link\"\v: \"https://x/a.zip\"");
    EXPECT_EQ(read(vertical_tab, &asset), AssetAnswer::incomplete);

    std::string escaped = asset_answer(full_package("a\\\"b.zip"));
    ASSERT_EQ(read(escaped, &asset), AssetAnswer::incomplete); // the backslash stays in the name
    EXPECT_STREQ(asset.name, "a\\");
}

TEST(ReleaseAssetAnswer, FieldsAreCutToTheirCapacity) {
    std::string long_link(3000, 'l');
    ReleaseAsset asset;
    ASSERT_EQ(
        read(asset_answer("\"checksum\": \"" + checksum + "\", \"link\": \"" + long_link + "\""),
             &asset),
        AssetAnswer::complete);
    EXPECT_EQ(strlen(asset.link), sizeof asset.link - 1);
}

TEST(ReleaseAssetAnswer, TextEndsAtANul) {
    std::string answer = asset_answer(full_package());
    answer.insert(answer.find("\"release_name\""), 1, '\0');
    ReleaseAsset asset;
    EXPECT_EQ(read(answer, &asset), AssetAnswer::incomplete);
}

} // namespace
