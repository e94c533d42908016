#include "mac/install_lock.h"

#include "common/own_java_names.h"
#include "common/wait_notice.h"
#include "mac/dialogs.h"
#include "mac/files.h"
#include "mac/lock_wait.h"
#include "mac/text.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Whether the locked descriptor is still the file at `path`: the holder
// before this one removes the name before it lets go, and a waiter that got
// the lock of such a removed file has to try again with the new one.
bool still_at_path(int fd, const std::string& path) {
    struct stat held;
    struct stat named;
    return fstat(fd, &held) == 0 && lstat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// Only this user may open a lock made by this launcher (0600). A file that
// another user owns, or that others could open, may be open in a process of
// theirs, and a read-only descriptor is enough to flock it: such a file is
// never locked, but replaced. Where the file system keeps no modes (FAT, some
// network shares) a mode cannot be taken away, and no file there is more
// private than the lock: it is used as it is.
bool only_ours(int fd, const struct stat& st) {
    if (st.st_uid != geteuid()) return false;
    if ((st.st_mode & 077) == 0) return true;
    struct stat after;
    return fchmod(fd, 0600) != 0 || fstat(fd, &after) != 0 || (after.st_mode & 077) != 0;
}

// Whole seconds are enough to say a wait again each minute.
uint64_t now_ms() {
    return static_cast<uint64_t>(time(nullptr)) * 1000;
}

constexpr int LOCK_POLL_MS = 1000; // how often a waiting start looks again

} // namespace

int take_install_lock(const std::string& java_folder, const std::string& log_folder,
                      bool interactive) {
    std::string path = join_path(java_folder, INSTALL_LOCK_FILE);
    WaitNotice wait = {};
    bool replaced = false;
    bool exclusive = false; // the name was just removed: the next file is made new here
    LockWaitNotice notice = begin_lock_wait_notice(interactive);
    for (;;) {
        // No link is followed and a FIFO planted there cannot block the open.
        int fd =
            open(path.c_str(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (exclusive ? O_EXCL : 0),
                 0600);
        int error = fd < 0 ? errno : 0;
        // A file made here is this start's own even where the file system
        // keeps no owner or mode (FAT, some network shares).
        bool made_here = exclusive && fd >= 0;
        if (exclusive && error == EEXIST) {
            exclusive = false; // another start made it first: looked at as any other
            continue;
        }
        exclusive = false;
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(fd);
            end_lock_wait_notice(&notice);
            append_log_message(log_folder, format_message("{} is not a plain file; Java is left "
                                                          "as it is.",
                                                          {to_valid_utf8(path)}));
            return -1;
        }
        if (error == 0 && !made_here && !only_ours(fd, st)) {
            bool here = still_at_path(fd, path);
            close(fd);
            fd = -1;
            if (!here) continue; // its holder removed it meanwhile
            // Once: a file made here is this user's alone, so finding another
            // one again means that someone keeps planting it.
            if (replaced) {
                error = EPERM;
            } else if (unlink(path.c_str()) != 0) {
                error = errno;
            } else {
                append_log_message(log_folder,
                                   format_message("{} could be opened by other users; it is "
                                                  "made anew.",
                                                  {to_valid_utf8(path)}));
                replaced = true;
                exclusive = true;
                continue;
            }
        }
        if (error == 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                error = errno;
            } else {
                uint64_t minutes = 0;
                switch (next_wait_line(&wait, now_ms(), &minutes)) {
                case WaitLine::first:
                    append_log_message(
                        log_folder,
                        format_message("Another start is installing or putting in place Java in "
                                       "{}; this start waits for it.",
                                       {to_valid_utf8(join_path(java_folder, OWN_JAVA_FOLDER))}));
                    break;
                case WaitLine::again:
                    append_log_message(log_folder,
                                       format_message("This start still waits for the other one "
                                                      "({} min so far).",
                                                      {std::to_string(minutes)}));
                    break;
                case WaitLine::none:
                    break;
                }
                close(fd);
                pause_for_lock(&notice, LOCK_POLL_MS, log_folder);
                continue;
            }
        }
        if (error != 0) {
            if (fd >= 0) close(fd);
            end_lock_wait_notice(&notice);
            append_log_message(log_folder,
                               format_message("Can't lock {}: {}; Java is left as it is.",
                                              {to_valid_utf8(path), os_error_text(error)}));
            return -1;
        }
        if (still_at_path(fd, path)) {
            end_lock_wait_notice(&notice);
            if (wait.said)
                append_log_message(log_folder,
                                   "The other start is done with Java; this one goes on.");
            return fd;
        }
        close(fd);
    }
}

void release_install_lock(const std::string& java_folder, int lock_fd) {
    if (lock_fd < 0) return;
    unlink(join_path(java_folder, INSTALL_LOCK_FILE).c_str());
    close(lock_fd);
}
