#include "mac/install_lock.h"

#include "common/own_java_names.h"
#include "mac/dialogs.h"
#include "mac/files.h"
#include "mac/lock_wait.h"
#include "mac/text.h"

#include <cerrno>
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

} // namespace

int take_install_lock(const std::string& app_folder, bool interactive) {
    std::string path = join_path(app_folder, INSTALL_LOCK_FILE);
    bool said = false;
    for (;;) {
        // No link is followed and a FIFO planted there cannot block the open.
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        int error = fd < 0 ? errno : 0;
        struct stat st;
        if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
            close(fd);
            append_log_message(app_folder, format_message("{} is not a plain file; Java is left "
                                                          "as it is.",
                                                          {to_valid_utf8(path)}));
            return -1;
        }
        if (error == 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK) {
                error = errno;
            } else {
                if (!said)
                    append_log_message(
                        app_folder,
                        format_message("Another start is installing or putting in place Java in "
                                       "{}; this start waits for it.",
                                       {to_valid_utf8(join_path(app_folder, OWN_JAVA_FOLDER))}));
                said = true;
                if (wait_for_install_lock(fd, app_folder, interactive) != 0) error = errno;
            }
        }
        if (error != 0) {
            if (fd >= 0) close(fd);
            append_log_message(app_folder,
                               format_message("Can't lock {}: {}; Java is left as it is.",
                                              {to_valid_utf8(path), os_error_text(error)}));
            return -1;
        }
        if (still_at_path(fd, path)) {
            if (said)
                append_log_message(app_folder,
                                   "The other start is done with Java; this one goes on.");
            return fd;
        }
        close(fd);
    }
}

void release_install_lock(const std::string& app_folder, int lock_fd) {
    if (lock_fd < 0) return;
    unlink(join_path(app_folder, INSTALL_LOCK_FILE).c_str());
    close(lock_fd);
}
