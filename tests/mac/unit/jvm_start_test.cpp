#include "mac/jvm_start.h"

#include "mac/main_flow.h"

#include <gtest/gtest.h>

#include <cstring>

using V = std::vector<std::string>;

namespace {

const uint64_t kSixteenGiB = 16ull << 30;

BundlePaths app_paths() {
    return {"/Apps/MavroTest.app/Contents/MacOS/MavroTest", "/Apps/MavroTest.app", "/Apps", "", ""};
}

const V kFixed = {
    "-Dmavrotest.mac_app=/Apps/MavroTest.app/Contents/MacOS/MavroTest",
    "-Dmavrotest.own_java_folder=/Apps",
    "--enable-native-access=ALL-UNNAMED",
    "--add-opens=jdk.management/com.sun.management.internal=ALL-UNNAMED",
    "-XX:-UseBASE64Intrinsics",
};

V with_fixed(std::initializer_list<std::string> rest) {
    V all = kFixed;
    all.insert(all.end(), rest);
    return all;
}

} // namespace

TEST(JvmOptions, FirstThreadRuleOnMacOS) {
    struct Case {
        V user_args;
        bool first_thread;
    } cases[] = {
        {{}, true}, {{"-g"}, true}, {{"-g", "x"}, false}, {{"-d"}, false}, {{"x"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wants_first_thread(c.user_args), c.first_thread);
        V options = build_jvm_options_for(app_paths(), {}, c.user_args, true, kSixteenGiB, true);
        EXPECT_EQ(options, c.first_thread ? with_fixed({"-XstartOnFirstThread"}) : kFixed);
    }
    // Linux's Java launcher library refuses the option, so it is never added there.
    EXPECT_EQ(build_jvm_options_for(app_paths(), {}, {}, false, kSixteenGiB, true), kFixed);
}

TEST(JvmOptions, SettingsOptionsFollowInOrder) {
    KeyValueList settings = parse_key_value_text("java_params=-Dx=1 \"-Dy=a b\"\nmemory=512\n");
    EXPECT_EQ(build_jvm_options_for(app_paths(), settings, {}, true, kSixteenGiB, true),
              with_fixed({"-XstartOnFirstThread", "-Dx=1", "-Dy=a b", "-Xmx512m"}));
}

TEST(SplitJavaParams, QuotesAndWhiteSpace) {
    struct Case {
        const char* value;
        V options;
    } cases[] = {
        {"-Dx=1 \"-Dy=a b\"", {"-Dx=1", "-Dy=a b"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"x \"\" y", {"x", "", "y"}},
        {"  -Xss2m\t\t-Da\xC2\xA0-Db  ", {"-Xss2m", "-Da", "-Db"}},
        {"\"unclosed -Dz", {"unclosed -Dz"}},
        {"C:\\path\\x", {"C:\\path\\x"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(split_java_params(c.value), c.options) << c.value;
}

TEST(MemoryOption, NumbersAndPercentages) {
    struct Case {
        const char* value;
        const char* option;
    } cases[] = {
        {"512", "-Xmx512m"},
        {" +512 ", "-Xmx512m"},
        {"50%", "-Xmx8192m"},
        {"50 %", "-Xmx8192m"},
        {"100%", "-Xmx15564m"},
        {"95%", "-Xmx15564m"},
        // A heap of 0 MB gives no option: the JVM refuses -Xmx0m and does not start.
        {"0", ""},
        {"+0", ""},
        {"0%", ""},
        {"2g", ""},
        {"", ""},
        {"-5", ""},
        {"%", ""},
        {"18446744073709551616", ""},
        {"18446744073709551615", "-Xmx18446744073709551615m"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(memory_option_for(c.value, kSixteenGiB, true), c.option) << c.value;
    EXPECT_EQ(memory_option_for("50%", 0, true), "");
    EXPECT_EQ(memory_option_for("50%", kSixteenGiB, false), "");
    EXPECT_EQ(memory_option_for("512", 0, false), "-Xmx512m");
    // 1% of 50 MB is 0 MB: no option, as on Windows.
    EXPECT_EQ(memory_option_for("1%", 50 * 1048576ull, true), "");
    EXPECT_EQ(memory_option_for("2%", 50 * 1048576ull, true), "-Xmx1m");
}

TEST(JliArguments, DoubleClickVector) {
    V options = build_jvm_options_for(app_paths(), parse_key_value_text("java_params=\nmemory=\n"),
                                      {}, true, kSixteenGiB, true);
    V expected = {app_paths().launcher_path};
    expected.insert(expected.end(), kFixed.begin(), kFixed.end());
    expected.insert(expected.end(), {"-XstartOnFirstThread", "-jar", "MavroTest.jar"});
    EXPECT_EQ(build_jli_arguments(app_paths(), options, {}), expected);
    V served = build_jli_arguments(app_paths(), {"-Dq"}, {"-d", "x y"});
    EXPECT_EQ(served, (V{app_paths().launcher_path, "-Dq", "-jar", "MavroTest.jar", "-d", "x y"}));
}

TEST(JliArguments, NulByteInAnOptionIsFound) {
    static const char kText[] = "java_params=-Da -Db\0c -Dd";
    KeyValueList settings = parse_key_value_text(std::string(kText, sizeof kText - 1));
    V options = build_jvm_options_for(app_paths(), settings, {"x"}, true, kSixteenGiB, true);
    EXPECT_EQ(option_with_nul(options), 6);
    EXPECT_EQ(option_with_nul(kFixed), -1);
}

TEST(Fips, ConfiguredBySettingOrEnvironment) {
    KeyValueList on = parse_key_value_text("java_params=-Xss2m -Dmavromft.fips=true");
    KeyValueList off = parse_key_value_text("java_params=-Dmavromft.FIPS=true");
    EXPECT_TRUE(fips_configured(on, nullptr));
    EXPECT_FALSE(fips_configured(off, nullptr));
    EXPECT_TRUE(fips_configured(off, "-Dmavromft.fips=1"));
    EXPECT_FALSE(fips_configured(off, "-Dmavromft.fips=1 \xFF"));
    EXPECT_FALSE(fips_configured(off, ""));
}

TEST(Fips, ReasonIsTheFirstFipsLine) {
    EXPECT_EQ(fips_reason("noise\r\nFIPS mode can not start: no provider\r\nFIPS mode can not "
                          "start: second\n"),
              "FIPS mode can not start: no provider");
    EXPECT_EQ(fips_reason("fips mode can not start\n"), "Java gave no reason.");
    EXPECT_EQ(fips_reason(""), "Java gave no reason.");
    EXPECT_EQ(fips_message("R", "/Apps"),
              "R\n\nMavroTest is not started (exit code 78; -Dmavromft.fips=true is in java_params "
              "of MavroTest.conf). Fix what this names (java -jar MavroTest.jar -FIPS_CHECK in "
              "/Apps lists it), then start MavroTest again.");
    // A self-contained app's jar is the one in its bundle, named whole.
    EXPECT_NE(fips_message("R", "/h/S", "/A/MavroTest.app/Contents/app/MavroTest.jar")
                  .find("(java -jar /A/MavroTest.app/Contents/app/MavroTest.jar -FIPS_CHECK in "
                        "/h/S lists it)"),
              std::string::npos);
}

TEST(Fips, LaunchdServiceNames) {
    struct Case {
        const char* name;
        bool service;
    } cases[] = {
        {nullptr, false},
        {"", false},
        {"0", false},
        {"1", true},
        {"\xC3\xA9", true},
        {"com.example.mavrotest", true},
        {"application.com.example.MavroTest.123.456", false},
        {"applications", true},
        {"\xFF", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_launchd_service_name(c.name), c.service) << (c.name ? c.name : "(absent)");
}

namespace {
std::vector<V> jli_calls;

int fake_jli(int argc, char** argv, int jargc, const char** jargv, int appclassc,
             const char** appclassv, const char* fullversion, const char* dotversion,
             const char* pname, const char* lname, unsigned char javaargs, unsigned char cpwildcard,
             unsigned char javaw, int32_t ergo) {
    EXPECT_EQ(jargc, 0);
    EXPECT_EQ(jargv, nullptr);
    EXPECT_EQ(appclassc, 0);
    EXPECT_EQ(appclassv, nullptr);
    EXPECT_STREQ(fullversion, "25");
    EXPECT_STREQ(dotversion, "0.0");
    EXPECT_STREQ(pname, "java");
    EXPECT_STREQ(lname, "openjdk");
    EXPECT_EQ(javaargs, 0);
    EXPECT_EQ(cpwildcard, 1);
    EXPECT_EQ(javaw, 0);
    EXPECT_EQ(ergo, 0);
    EXPECT_EQ(argv[argc], nullptr);
    jli_calls.emplace_back(argv, argv + argc);
    // As macOS' library does: main again, on the application's thread.
    if (jli_calls.size() == 1) return mac_launcher_main(argc, argv);
    return 42;
}
} // namespace

TEST(SecondEntry, OnlyLaunchesAgain) {
    EXPECT_EQ(launched_jli(), nullptr);
    V vector = {"/Apps/MavroTest.app/Contents/MacOS/MavroTest", "-Dq", "-jar", "MavroTest.jar"};
    std::vector<char*> argv;
    for (std::string& s : vector)
        argv.push_back(&s[0]);
    argv.push_back(nullptr);
    // Had the second entry run the whole start, this test program (not in an
    // app) would have ended with the "not next to the app" report.
    EXPECT_EQ(call_jli_launch(fake_jli, 4, argv.data()), 42);
    ASSERT_EQ(jli_calls.size(), 2u);
    EXPECT_EQ(jli_calls[0], vector);
    EXPECT_EQ(jli_calls[1], vector);
    EXPECT_EQ(launched_jli(), &fake_jli);
}
