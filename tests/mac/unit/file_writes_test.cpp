#include "mac/file_writes.h"

#include "mac/files.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

// Whatever stands at the name is removed, a link itself and never its
// target; what cannot be removed leaves nothing opened.
TEST(FileWrites, FreshFilesFollowNothingThatWasThere) {
    TempTree tree;
    std::string target = tree.file("elsewhere/file", "someone's file\n");
    const struct {
        const char* what;
        std::string (*make)(const TempTree&, const std::string& target);
        bool created;
    } cases[] = {
        {"nothing", [](const TempTree&, const std::string&) { return std::string(); }, true},
        {"an old file", [](const TempTree& t, const std::string&) { return t.file("f", "old"); },
         true},
        {"a link to another file",
         [](const TempTree& t, const std::string& to) { return t.link("f", to); }, true},
        {"a dangling link",
         [](const TempTree& t, const std::string&) { return t.link("f", t.path("none")); }, true},
        {"a folder", [](const TempTree& t, const std::string&) { return t.folder("f/inside"); },
         false},
    };
    for (const auto& c : cases) {
        std::string path = tree.path("f");
        remove_tree(path);
        c.make(tree, target);
        int fd = create_fresh_file(path, 0600);
        EXPECT_EQ(fd >= 0, c.created) << c.what;
        std::string bytes;
        ASSERT_TRUE(read_whole_file(target, bytes));
        EXPECT_EQ(bytes, "someone's file\n") << c.what;
        if (fd < 0) {
            EXPECT_TRUE(path_exists(tree.path("f/inside"))) << c.what;
            continue;
        }
        struct stat by_name;
        struct stat opened;
        ASSERT_EQ(lstat(path.c_str(), &by_name), 0);
        ASSERT_EQ(fstat(fd, &opened), 0);
        EXPECT_TRUE(S_ISREG(opened.st_mode) && opened.st_size == 0) << c.what;
        EXPECT_EQ(by_name.st_ino, opened.st_ino) << c.what;
        EXPECT_EQ(opened.st_mode & 0777, 0600u) << c.what;
        close(fd);
    }
    EXPECT_EQ(write_fresh_file(tree.path("g"), "new bytes"), 0);
    std::string bytes;
    ASSERT_TRUE(read_whole_file(tree.path("g"), bytes));
    EXPECT_EQ(bytes, "new bytes");
}

// Links inside the tree and at its root go as links; what they lead to stays.
TEST(FileWrites, RemovingATreeFollowsNoLink) {
    TempTree tree;
    std::string outside = tree.file("outside/precious", "keep me\n");
    tree.file("Java/bin/java", "x");
    tree.file("Java/lib/deep/er/file", "y");
    tree.link("Java/lib/to_outside", tree.path("outside"));
    tree.link("Java/lib/to_file", outside);
    tree.link("Java.bad", tree.path("outside"));
    remove_tree(tree.path("Java"));
    remove_tree(tree.path("Java.bad"));
    EXPECT_FALSE(path_exists(tree.path("Java")));
    EXPECT_FALSE(path_exists(tree.path("Java.bad")));
    std::string bytes;
    EXPECT_TRUE(read_whole_file(outside, bytes));
    EXPECT_EQ(bytes, "keep me\n");
}
