#include "mac/java_discovery.h"

#include "mac/files.h"
#include "mac/platform.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

namespace {

// A Java home as discovery sees it: the launcher library and a release file.
std::string make_home(const TempTree& tree, const std::string& at, const char* version) {
    tree.file(at + "/" + platform_jli_library, "");
    if (version) tree.file(at + "/release", std::string("JAVA_VERSION=\"") + version + "\"\n");
    return tree.path(at);
}

std::string logged(const TempTree& tree) {
    std::string text;
    read_whole_file(tree.path("logs/mavrotest_launcher.log"), text);
    return text;
}

struct Discovery : ::testing::Test {
    TempTree tree;
    BundlePaths paths;
    void SetUp() override {
        setenv("MAVROTEST_LAUNCHER_QUIET", "1", 1);
        unsetenv("JAVA_HOME");
        paths.app_folder = tree.root;
        paths.bundle_path = tree.folder("MavroTest.app");
        paths.launcher_path = tree.file("MavroTest.app/Contents/MacOS/MavroTest");
    }
};

} // namespace

TEST(ResolveJavaHome, NamedByHomeBundleOrBinJava) {
    TempTree tree;
    make_home(tree, "plain", "21");
    make_home(tree, "jdk-25.jdk/Contents/Home", "25");
    tree.folder("empty");
    tree.link("linked", tree.path("plain"));
    struct Case {
        std::string path;
        bool found;
        std::string home;
    } cases[] = {
        {tree.path("plain"), true, tree.path("plain")},
        {tree.path("plain/bin/java"), true, tree.path("plain")},
        {tree.path("plain/bin/java/"), true, tree.path("plain")},
        {tree.path("jdk-25.jdk"), true, tree.path("jdk-25.jdk/Contents/Home")},
        {tree.path("jdk-25.jdk/Contents/Home/bin/java"), true,
         tree.path("jdk-25.jdk/Contents/Home")},
        {tree.path("linked"), true, tree.path("linked")},
        {tree.path("empty"), false, ""},
        {tree.path("missing"), false, ""},
        {"bin/java", false, ""},
        // Even when the working folder is a Java home.
        {"", false, ""},
    };
    make_home(tree, ".", nullptr);
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(tree.root.c_str()), 0);
    for (const Case& c : cases) {
        std::string home;
        EXPECT_EQ(resolve_java_home(c.path, home), c.found) << c.path;
        if (c.found) {
            EXPECT_EQ(home, c.home) << c.path;
        }
    }
    ASSERT_EQ(chdir(before), 0);
}

TEST(ReleaseFeature, VersionSchemes) {
    struct Case {
        const char* text;
        unsigned feature;
    } cases[] = {
        {"IMPLEMENTOR=\"x\"\nJAVA_VERSION=\"1.8.0_392\"\n", 8},
        {"JAVA_VERSION=\"25\"\n", 25},
        {"JAVA_VERSION=\"25.0.1+8\"\r\n", 25},
        {"JAVA_VERSION=17.0.9", 17},
        {"JAVA_VERSION=\"1\"\n", kUnknownJavaVersion},
        {"JAVA_VERSION=\"\"\n", kUnknownJavaVersion},
        {"JAVA_VERSION=\"99999999999\"\n", kUnknownJavaVersion},
        // Not trimmed: a leading blank hides the line.
        {" JAVA_VERSION=\"21\"\n", kUnknownJavaVersion},
        {"JAVA_RUNTIME_VERSION=\"21\"\n", kUnknownJavaVersion},
        {"JAVA_VERSION=\"21\"\nJAVA_VERSION=\"17\"\n", 21},
        {"JAVA_VERSION=\"21\xFF\"\n", kUnknownJavaVersion},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_release_feature(c.text), c.feature) << c.text;
}

TEST(NoJavaMessage, ReasonsOrNoJava) {
    std::string none = no_java_message({}, "/Apps");
    EXPECT_EQ(none, "MavroTest 27 needs Java 21 or later, and we recommend Java 25 or later.\n\n"
                    "This Mac has no Java installed.\n\nInstall Java 25 or later (Download Java "
                    "opens Temurin 25 for this Mac), put one in /Apps/Java, or name one in "
                    "MavroTest.conf as java=/path/to/jdk.");
    std::string two = no_java_message({{"/a", "JAVA_HOME is Java 17 (/a)."},
                                       {"/b", "The newest Java on this Mac is Java 11 (/b)."}},
                                      "/Apps");
    EXPECT_NE(two.find("\n\nJAVA_HOME is Java 17 (/a).\nThe newest Java on this Mac is Java 11 "
                       "(/b).\n\nInstall"),
              std::string::npos);
}

TEST_F(Discovery, SettingNamesTheOnlyPlace) {
    make_home(tree, "Java", "25");
    make_home(tree, "jdk", nullptr);
    make_home(tree, "opt-like/jdk", "21");
    struct Case {
        std::string setting;
        std::string home;
    } cases[] = {
        {"jdk", tree.path("jdk")},
        {tree.path("opt-like/jdk/bin/java"), tree.path("opt-like/jdk")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(find_mac_java(parse_key_value_text("java=" + c.setting), paths), c.home);
}

TEST_F(Discovery, SettingWithoutHomeStopsAtOnce) {
    make_home(tree, "Java", "25");
    tree.folder("nojava");
    EXPECT_EXIT(find_mac_java(parse_key_value_text("java=nojava"), paths),
                ::testing::ExitedWithCode(1), "MavroTest needs Java 21\\+: java=nojava in");
    EXPECT_EQ(logged(tree),
              std::string("java=nojava in MavroTest.conf is not a Java home (it has no ") +
                  platform_jli_library + ").\n");
}

TEST_F(Discovery, TooOldCandidateStopsAtOnce) {
    std::string home = make_home(tree, "Java", "17");
    setenv("JAVA_HOME", make_home(tree, "good", "25").c_str(), 1);
    EXPECT_EXIT(find_mac_java({}, paths), ::testing::ExitedWithCode(1), "is Java 17");
    EXPECT_EQ(logged(tree),
              "MavroTest 27 needs Java 21 or later, and the Java folder is Java 17 (" + home +
                  ").\n\nPut Java 25 or later there (Download Java opens "
                  "Temurin 25 for this Mac).\n");
}

TEST_F(Discovery, TooOldSettingNamesTheSettingsFile) {
    make_home(tree, "old", "1.8.0_392");
    EXPECT_EXIT(find_mac_java(parse_key_value_text("java=old"), paths),
                ::testing::ExitedWithCode(1), "is Java 8");
    EXPECT_NE(logged(tree).find("and java= in " + tree.path("MavroTest.conf") + " is Java 8 ("),
              std::string::npos);
}

TEST_F(Discovery, CandidatesInOrder) {
    // An empty Java folder is passed over; the next places are tried.
    tree.folder("Java");
    std::string own = make_home(tree, "MavroTest.app/Contents/Resources/Java", nullptr);
    EXPECT_EQ(find_mac_java({}, paths), own);
    std::string lower = make_home(tree, "java", "21");
    EXPECT_EQ(find_mac_java({}, paths), lower);
    std::string upper = make_home(tree, "Java", "25");
    EXPECT_EQ(find_mac_java({}, paths), upper);
}

TEST_F(Discovery, JavaHomeVariable) {
    std::string unknown = make_home(tree, "unknown", nullptr);
    setenv("JAVA_HOME", unknown.c_str(), 1);
    EXPECT_EQ(find_mac_java({}, paths), unknown);
    setenv("JAVA_HOME", tree.path("nothing-here").c_str(), 1);
    EXPECT_EXIT(find_mac_java({}, paths), ::testing::ExitedWithCode(1), "no Java installed");
}

TEST_F(Discovery, OldJavaHomeIsAReason) {
    std::string old = make_home(tree, "old", "17");
    setenv("JAVA_HOME", old.c_str(), 1);
    // Outside the test bed there is no java_home tool; its steps pass over.
    EXPECT_EXIT(find_mac_java({}, paths), ::testing::ExitedWithCode(1), "JAVA_HOME is Java 17");
    EXPECT_NE(logged(tree).find("\n\nJAVA_HOME is Java 17 (" + old + ").\n\nInstall"),
              std::string::npos);
}
