#include "mac/bundle.h"
#include "mac/app_layout.h"

#include "temp_tree.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

TEST(Bundle, FromLauncherPath) {
    struct Case {
        const char* launcher;
        BundleResult result;
        const char* bundle;
        const char* app_folder;
    } cases[] = {
        {"/Applications/MavroTest.app/Contents/MacOS/MavroTest", bundle_ok,
         "/Applications/MavroTest.app", "/Applications"},
        // Folder names and the .app suffix are not looked at.
        {"/x/any/thing/here/prog", bundle_ok, "/x/any", "/x"},
        {"/MavroTest.app/Contents/MacOS/MavroTest", bundle_ok, "/MavroTest.app", "/"},
        {"/Contents/MacOS/MavroTest", bundle_no_folder, "/", ""},
        {"/MacOS/MavroTest", bundle_not_inside_app, "", ""},
    };
    for (const Case& c : cases) {
        BundlePaths paths;
        EXPECT_EQ(bundle_from_launcher_path(c.launcher, paths), c.result) << c.launcher;
        if (c.result == bundle_not_inside_app) continue;
        EXPECT_EQ(paths.bundle_path, c.bundle) << c.launcher;
        if (c.result == bundle_ok) {
            EXPECT_EQ(paths.app_folder, c.app_folder) << c.launcher;
        }
    }
}

TEST(Bundle, UserArgumentsDropProcessSerialNumbers) {
    using V = std::vector<std::string>;
    V args = user_arguments({"/a/MavroTest", "-psn_0_4711", "-d", "x", "-psn_"});
    EXPECT_EQ(args, (V{"-d", "x"}));
    EXPECT_TRUE(is_server_start(args));
    EXPECT_TRUE(user_arguments({"/a/MavroTest"}).empty());
    // Non-UTF-8 bytes pass through untouched.
    EXPECT_EQ(user_arguments({"p", "\xFF-d"}), (V{"\xFF-d"}));
}

TEST(Bundle, ServerStartIsTheFirstArgumentOnly) {
    using V = std::vector<std::string>;
    struct Case {
        V args;
        bool server;
    } cases[] = {
        {{"-d"}, true},  {{"-dmz", "x"}, true}, {{"x", "-d"}, false},
        {{"-D"}, false}, {{"-d "}, false},      {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_server_start(c.args), c.server) << (c.args.empty() ? "" : c.args[0]);
}

TEST(Bundle, Translocation) {
    EXPECT_TRUE(is_translocated("/private/var/folders/x/AppTranslocation/ABC/d/MavroTest.app"));
    EXPECT_FALSE(is_translocated("/Applications/AppTranslocation.app"));
    EXPECT_FALSE(is_translocated("/Users/me/AppTranslocation"));
    EXPECT_EQ(translocation_message("/t/AppTranslocation/1/MavroTest.app"),
              "macOS runs MavroTest.app from a temporary read-only copy, as it came from a "
              "download and was not moved (/t/AppTranslocation/1/MavroTest.app).\n\nMove the "
              "MavroTest folder with the Finder, or run this in Terminal and open the app "
              "again:\nxattr -dr com.apple.quarantine <the MavroTest folder>");
}

namespace {

const char* system_original = nullptr; // what the fake system names; null: nothing
std::vector<std::string> asked_originals;

bool fake_original_of(const std::string& bundle, std::string& original_out) {
    asked_originals.push_back(bundle);
    if (!system_original) return false;
    original_out = system_original;
    return true;
}

} // namespace

// The relaunch decisions. The system names a translocated bundle's original
// place, and a bundle that is not translocated as itself: one that merely
// sits below a folder named AppTranslocation must not be reopened again and
// again. An instance that a relaunch opened never relaunches a second time,
// and a self-contained app runs wherever it is, even from a read-only copy.
TEST(Bundle, TranslocationStep) {
    const std::string copy = "/private/var/folders/x/AppTranslocation/ABC/d/MavroTest.app";
    const std::string real = "/Users/me/AppTranslocation/tools/MavroTest.app";
    struct Case {
        std::string bundle;
        const char* original; // the system's answer
        bool self_contained;
        bool relaunched;
        Translocation step;
        bool asked;
    } cases[] = {
        {"/Applications/MavroTest.app", "/Applications/MavroTest.app", false, false,
         Translocation::none, false},
        {copy, "/Users/me/Downloads/MavroTest.app", false, false, Translocation::relaunch, true},
        {copy, "/Users/me/Downloads/MavroTest.app", false, true, Translocation::again, true},
        {copy, nullptr, false, false, Translocation::original_unknown, true},
        {copy, nullptr, false, true, Translocation::original_unknown, true},
        {copy, "/Users/me/Downloads/MavroTest.app", true, false, Translocation::none, false},
        {copy, nullptr, true, true, Translocation::none, false},
        {real, "/Users/me/AppTranslocation/tools/MavroTest.app", false, false, Translocation::none,
         true},
        {real, "/Users/me/AppTranslocation/tools/MavroTest.app", false, true, Translocation::none,
         true},
        {real, "/Users/me/AppTranslocation/tools/MavroTest.app/", false, false, Translocation::none,
         true},
        {real, "/Users/me/AppTranslocation//tools/MavroTest.app", false, false, Translocation::none,
         true},
        {real, "/Users/me/Downloads/MavroTest.app", false, false, Translocation::relaunch, true},
        {"/Applications/MavroTest.app", nullptr, false, true, Translocation::none, false},
    };
    for (const Case& c : cases) {
        system_original = c.original;
        asked_originals.clear();
        std::string original;
        EXPECT_EQ(translocation_step(c.bundle, fake_original_of, c.self_contained, c.relaunched,
                                     original),
                  c.step)
            << c.bundle << " named as " << (c.original ? c.original : "nothing")
            << (c.self_contained ? ", self-contained" : "") << (c.relaunched ? ", relaunched" : "");
        EXPECT_EQ(asked_originals.size(), c.asked ? 1u : 0u) << c.bundle;
        if (c.step == Translocation::relaunch) {
            EXPECT_EQ(original, c.original);
        }
    }
}

TEST(Bundle, RelaunchMarkIsTakenOnce) {
    for (const char* value :
         {static_cast<const char*>("1"), "", static_cast<const char*>(nullptr)}) {
        if (value)
            setenv("MAVROTEST_LAUNCHER_RELAUNCHED", value, 1);
        else
            unsetenv("MAVROTEST_LAUNCHER_RELAUNCHED");
        EXPECT_EQ(take_relaunch_mark(), value && *value) << (value ? value : "absent");
        EXPECT_EQ(getenv("MAVROTEST_LAUNCHER_RELAUNCHED"), nullptr);
        EXPECT_FALSE(take_relaunch_mark());
    }
}

TEST(Bundle, QuarantineActionByJar) {
    EXPECT_EQ(quarantine_action(true, true), QuarantineAction::whole_folder);
    EXPECT_EQ(quarantine_action(true, false), QuarantineAction::app_only);
    EXPECT_EQ(quarantine_action(false, false), QuarantineAction::none);
    EXPECT_EQ(quarantine_action(false, true), QuarantineAction::none);
}

TEST(Bundle, QuarantineAttributeFollowsLinks) {
    TempTree tree;
    std::string app = tree.folder("MavroTest.app");
    std::string link = tree.link("Link.app", app);
    EXPECT_FALSE(has_quarantine(app));
    ASSERT_EQ(setxattr(app.c_str(), "user.com.apple.quarantine", "0083;x", 6, 0), 0);
    EXPECT_TRUE(has_quarantine(app));
    EXPECT_TRUE(has_quarantine(link));
    EXPECT_FALSE(has_quarantine(tree.path("missing")));
}

TEST(Bundle, JarMustBeARegularFile) {
    TempTree tree;
    EXPECT_FALSE(jar_present(tree.root));
    tree.folder("a/MavroTest.jar");
    EXPECT_FALSE(jar_present(tree.path("a")));
    std::string jar = tree.file("b/MavroTest.jar", "PK");
    EXPECT_TRUE(jar_present(tree.path("b")));
    tree.folder("c");
    tree.link("c/MavroTest.jar", jar);
    EXPECT_TRUE(jar_present(tree.path("c")));
    tree.folder("d");
    tree.link("d/MavroTest.jar", tree.path("nowhere"));
    EXPECT_FALSE(jar_present(tree.path("d")));
}

// A jar beside the app keeps the folder layout; the own Java stays beside the
// app unless this user cannot write there and has a folder of their own.
TEST(AppLayout, LayoutAndJavaFolder) {
    EXPECT_EQ(app_layout(true, true), AppLayout::beside_jar);
    EXPECT_EQ(app_layout(true, false), AppLayout::beside_jar);
    EXPECT_EQ(app_layout(false, true), AppLayout::self_contained);
    EXPECT_EQ(app_layout(false, false), AppLayout::no_jar);
    struct Case {
        bool has_java, writable, user_known;
        JavaFolderChoice choice;
    } cases[] = {
        {false, true, true, JavaFolderChoice::app_folder},
        {false, false, true, JavaFolderChoice::user_folder},
        {true, false, true, JavaFolderChoice::app_folder},
        {false, false, false, JavaFolderChoice::app_folder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(java_folder_choice(c.has_java, c.writable, c.user_known), c.choice)
            << c.has_java << c.writable << c.user_known;
}
