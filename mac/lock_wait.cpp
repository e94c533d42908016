#include "mac/lock_wait.h"

#include "mac/app_identity.h"
#include "mac/dialogs.h"
#include "mac/text.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// How often a start with the notice open tries the lock again, and how many
// tries it makes before it shows the notice, so that a short hold (a start
// that only looks whether Java is there) shows none.
constexpr int kRetryMs = 250;
constexpr int kTriesBeforeNotice = 4;
constexpr size_t kAnswerMaxNbytes = 4096;

int lock_blocking(int fd) {
    int result;
    do {
        result = flock(fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
    return result;
}

// 1 had, 0 still held by the other start, -1 failed (errno kept).
int try_lock(int fd) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 1;
    return errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
}

} // namespace

int wait_for_install_lock(int lock_fd, const std::string& log_folder, bool interactive) {
    if (!interactive || quiet_mode() != QuietMode::absent) return lock_blocking(lock_fd);
    for (int i = 0; i < kTriesBeforeNotice; ++i) {
        int tried = try_lock(lock_fd);
        if (tried != 0) return tried == 1 ? 0 : -1;
        poll(nullptr, 0, kRetryMs);
    }
    ProgressDialog notice = show_waiting_dialog();
    if (notice.output_fd < 0) {
        close_progress_dialog(notice);
        return lock_blocking(lock_fd);
    }
    std::string answer;
    for (;;) {
        int tried = try_lock(lock_fd);
        if (tried != 0) {
            int error = errno;
            close_progress_dialog(notice);
            errno = error;
            return tried == 1 ? 0 : -1;
        }
        struct pollfd ready = {notice.output_fd, POLLIN, 0};
        if (poll(&ready, 1, kRetryMs) <= 0) continue;
        char bytes[256];
        ssize_t got = read(notice.output_fd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) {
            if (answer.size() < kAnswerMaxNbytes) answer.append(bytes, static_cast<size_t>(got));
            continue;
        }
        // The notice is closed: Hide, or its time ran out, or Quit.
        close_progress_dialog(notice);
        if (dialog_answer_is_quit(answer)) {
            append_log_message(log_folder, format_message("{} was quit while it waited for the "
                                                          "other start.",
                                                          {kAppName}));
            exit(0);
        }
        return lock_blocking(lock_fd);
    }
}
