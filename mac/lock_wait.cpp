#include "mac/lock_wait.h"

#include "mac/app_identity.h"
#include "mac/text.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

namespace {

// Pauses before the notice opens, so that a short hold (a start that only
// looks whether Java is there) shows none.
constexpr int kPausesBeforeNotice = 1;
constexpr size_t kAnswerMaxNbytes = 4096;

void close_notice(LockWaitNotice* notice) {
    if (notice->shown && !notice->closed) close_progress_dialog(notice->dialog);
    notice->closed = true;
}

} // namespace

LockWaitNotice begin_lock_wait_notice(bool interactive) {
    LockWaitNotice notice = {};
    notice.interactive = interactive && quiet_mode() == QuietMode::absent;
    return notice;
}

void pause_for_lock(LockWaitNotice* notice, int pause_ms, const std::string& log_folder) {
    if (notice->interactive && !notice->shown && notice->pauses >= kPausesBeforeNotice) {
        notice->dialog = show_waiting_dialog();
        notice->shown = true;
        if (notice->dialog.output_fd < 0) close_notice(notice);
    }
    ++notice->pauses;
    if (!notice->shown || notice->closed) {
        poll(nullptr, 0, pause_ms);
        return;
    }
    struct pollfd ready = {notice->dialog.output_fd, POLLIN, 0};
    if (poll(&ready, 1, pause_ms) <= 0) return;
    char bytes[256];
    ssize_t got = read(notice->dialog.output_fd, bytes, sizeof bytes);
    if (got < 0) return; // EINTR: the next pause reads again
    if (got > 0) {
        if (notice->answer.size() < kAnswerMaxNbytes)
            notice->answer.append(bytes, static_cast<size_t>(got));
        return;
    }
    // The notice is closed: Hide, or its time ran out, or Quit.
    close_notice(notice);
    if (dialog_answer_is_quit(notice->answer)) {
        append_log_message(log_folder, format_message("{} was quit while it waited for the "
                                                      "other start.",
                                                      {kAppName}));
        exit(0);
    }
}

void end_lock_wait_notice(LockWaitNotice* notice) {
    close_notice(notice);
}
