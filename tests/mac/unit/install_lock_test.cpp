#include "mac/install_lock.h"

#include "common/own_java_names.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace {

// The events of one inotify descriptor, in the order the kernel queued them;
// "delete NAME" for a name gone from the folder, "close" for the lock file's
// last descriptor let go.
std::vector<std::string> read_events(int inotify_fd, int folder_watch) {
    std::vector<std::string> seen;
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        ssize_t got = read(inotify_fd, buffer, sizeof buffer);
        if (got <= 0) return seen;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
            if (event->wd == folder_watch && (event->mask & IN_DELETE))
                seen.push_back(std::string("delete ") + event->name);
            else if (event->wd != folder_watch &&
                     (event->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE)))
                seen.push_back("close");
            at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
        }
    }
}

} // namespace

// A start waiting for the lock gets it the moment the holder closes it. Were
// the name still there then, the waiter would hold that file while a new start
// makes and locks a second Java.lock: two installers at once. So the name goes
// first.
TEST(InstallLock, ReleaseRemovesTheNameBeforeLettingGo) {
    TempTree tree;
    int lock = take_install_lock(tree.root, tree.root, false);
    ASSERT_GE(lock, 0);
    std::string path = tree.path(INSTALL_LOCK_FILE);

    int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    int folder_watch = inotify_add_watch(watcher, tree.root.c_str(), IN_DELETE);
    int file_watch = inotify_add_watch(watcher, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE);
    ASSERT_GE(folder_watch, 0);
    ASSERT_GE(file_watch, 0);

    release_install_lock(tree.root, lock);

    std::vector<std::string> events = read_events(watcher, folder_watch);
    close(watcher);
    std::vector<std::string> expected = {std::string("delete ") + INSTALL_LOCK_FILE, "close"};
    EXPECT_EQ(events, expected);
    EXPECT_NE(access(path.c_str(), F_OK), 0);
}
