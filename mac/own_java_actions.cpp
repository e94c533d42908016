#include "mac/own_java_actions.h"

#include "common/bounded_text.h"
#include "common/own_java_marker.h"
#include "mac/app_identity.h"
#include "mac/dialogs.h"
#include "mac/file_writes.h"
#include "mac/files.h"
#include "mac/key_value.h"
#include "mac/platform.h"
#include "mac/swap.h"
#include "mac/text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// POSIX removes and renames a symbolic link as the link itself, and a hard
// link's name as that name alone, so every link is removed here; what the
// engine asks to write lands in a file made new beside the name and renamed
// over it, so that a link standing at the name is replaced, never written
// through.

namespace {

// About 30 seconds for the users of Java to end (31 tests, 30 sleeps).
constexpr int kInUseSleeps = 30;

PosixOwnJava& own_of(void* context) {
    return *static_cast<PosixOwnJava*>(context);
}

std::string inner_path(const PosixOwnJava& own, OwnJavaPlace place, const char* inner) {
    std::string path = own_java_path(own, place);
    return inner ? join_path(path, inner) : path;
}

void copy_cut(const std::string& text, char* out, size_t capacity) {
    BoundedText bounded = bounded_text(out, capacity);
    text_put(&bounded, text);
}

SwapEntry look(void* context, OwnJavaPlace place) {
    struct stat st;
    if (lstat(own_java_path(own_of(context), place).c_str(), &st) != 0) return SwapEntry::absent;
    if (S_ISLNK(st.st_mode)) return SwapEntry::link;
    if (S_ISDIR(st.st_mode)) return SwapEntry::folder;
    return SwapEntry::other;
}

uint32_t move(void* context, OwnJavaPlace from, OwnJavaPlace to, int) {
    const PosixOwnJava& own = own_of(context);
    return static_cast<uint32_t>(
        platform_rename_exclusive(own_java_path(own, from), own_java_path(own, to)));
}

bool remove_tree_at(void* context, OwnJavaPlace place) {
    std::string path = own_java_path(own_of(context), place);
    remove_tree(path);
    return !path_exists(path);
}

uint32_t make_folder(void* context, OwnJavaPlace place) {
    std::string path = own_java_path(own_of(context), place);
    if (mkdir(path.c_str(), 0777) != 0) return static_cast<uint32_t>(errno);
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 0 : EEXIST;
}

bool has_file(void* context, OwnJavaPlace folder, const char* inner) {
    struct stat st;
    return lstat(inner_path(own_of(context), folder, inner).c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

uint32_t write_file(void* context, OwnJavaPlace place, const char* inner, const char* bytes,
                    size_t nbytes) {
    std::string path = inner_path(own_of(context), place, inner);
    std::string fresh = path + ".tmp";
    int error = write_fresh_file(fresh, std::string(bytes, nbytes));
    if (error == 0 && rename(fresh.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) unlink(fresh.c_str());
    return static_cast<uint32_t>(error);
}

uint32_t remove_file(void* context, OwnJavaPlace place, const char* inner) {
    std::string path = inner_path(own_of(context), place, inner);
    return unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : static_cast<uint32_t>(errno);
}

bool read_file(void* context, OwnJavaPlace place, char* out, size_t capacity, size_t* nbytes_ret) {
    std::string path = own_java_path(own_of(context), place);
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    std::string bytes;
    bool read_all = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[4096];
    while (read_all && bytes.size() < capacity) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) read_all = false;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (!read_all) return false;
    std::string text = to_valid_utf8(bytes);
    copy_cut(text, out, capacity);
    *nbytes_ret = strlen(out);
    return true;
}

bool read_marker(void* context, OwnJavaPlace folder, const char* key, char* value,
                 size_t capacity) {
    std::string marker = join_path(own_java_path(own_of(context), folder), OWN_JAVA_MARKER_NAME);
    if (!path_exists(marker)) return false;
    copy_cut(lookup_key(read_key_value_list(marker), key), value, capacity);
    return true;
}

bool java_runs(void* context, OwnJavaPlace folder) {
    return java_runs_here(own_java_path(own_of(context), folder));
}

bool java_free(void* context) {
    const PosixOwnJava& own = own_of(context);
    for (int sleeps = 0; java_folder_in_use(own.launcher_path, own.folder); ++sleeps) {
        if (sleeps == kInUseSleeps) return false;
        sleep(1);
    }
    return true;
}

void note(void* context, const OwnJavaNote& n) {
    const PosixOwnJava& own = own_of(context);
    append_log_message(own.log_folder, spell_own_java_note(own, n));
}

std::string reason_text(const OwnJavaNote& n) {
    switch (n.reason) {
    case OwnJavaReason::none:
        break;
    case OwnJavaReason::does_not_run:
        return format_message("Temurin {} does not run here", {n.release});
    case OwnJavaReason::started_twice:
        return format_message("Temurin {} was started twice and the server never came up",
                              {n.release});
    case OwnJavaReason::earlier_start_ended:
        return format_message("an earlier start was ended while it took Temurin {} back",
                              {n.release});
    }
    return "";
}

} // namespace

std::string own_java_path(const PosixOwnJava& own, OwnJavaPlace place) {
    char name[OWN_JAVA_NAME_CAPACITY];
    own_java_name_text(place, name);
    return join_path(own.folder, name);
}

OwnJavaActions posix_own_java_actions(PosixOwnJava* own) {
    OwnJavaActions actions = {};
    actions.context = own;
    actions.rules = {SwapLineForm::words, "unknown", "", false};
    actions.look = look;
    actions.move = move;
    actions.remove_tree = remove_tree_at;
    actions.make_folder = make_folder;
    actions.write_file = write_file;
    actions.has_file = has_file;
    actions.remove_file = remove_file;
    actions.read_file = read_file;
    actions.read_marker = read_marker;
    actions.java_runs = java_runs;
    actions.java_free = java_free;
    actions.note = note;
    return actions;
}

std::string spell_own_java_note(const PosixOwnJava& own, const OwnJavaNote& n) {
    std::string at = to_valid_utf8(own_java_path(own, n.place));
    std::string error = os_error_text(static_cast<int>(n.error));
    switch (n.event) {
    case OwnJavaEvent::put_back_failed:
        return format_message("MavroMFT's Java before the last update could not be put back "
                              "from {}: {}; the swap waits until it can.",
                              {at, error});
    case OwnJavaEvent::staged_is_link:
        return format_message("{} is a link, not a folder: it is not put in place, and what it "
                              "links to is left alone.",
                              {at});
    case OwnJavaEvent::link_left:
        return format_message("{} is a link and could not be removed as a link; it is left where "
                              "it is, and what it links to is left alone.",
                              {at});
    case OwnJavaEvent::link_removed:
        return format_message("{} was a link where the own Java keeps its files: the link is "
                              "removed, and what it linked to is left alone.",
                              {at});
    case OwnJavaEvent::waits_in_use:
        return format_message("MavroMFT's new Java (Temurin {}) waits: a process still runs from "
                              "the Java folder. The server tries again in its next update "
                              "window.",
                              {n.release});
    case OwnJavaEvent::waits_spare:
        return format_message("MavroMFT's new Java (Temurin {}) waits: {} could not be removed. "
                              "The server tries again in its next update window.",
                              {n.release, at});
    case OwnJavaEvent::spare_left:
        return format_message("{} could not be removed; it is left where it is, and the next "
                              "free name is used instead.",
                              {at});
    case OwnJavaEvent::waits_state_not_written:
        return format_message("MavroMFT's new Java (Temurin {}) waits: {} could not be written: {}",
                              {n.release, at, error});
    case OwnJavaEvent::waits_not_moved_aside:
        return format_message("MavroMFT's new Java waits: {} could not be moved aside: {}",
                              {at, error});
    case OwnJavaEvent::not_put_in_place:
        return format_message("MavroMFT's new Java could not be put in place: {}; the Java "
                              "before it is used.",
                              {error});
    case OwnJavaEvent::put_in_place:
        return format_message("MavroMFT's own Java: Temurin {} is put in place (before it: {}).",
                              {n.release, n.before});
    case OwnJavaEvent::take_back_stuck:
        return format_message("{}'s new Java could not be taken back out ({}): {} could not be "
                              "moved: {}; it stays in use.",
                              {kAppName, reason_text(n), at, error});
    case OwnJavaEvent::taken_back:
        return format_message("{}'s new Java was taken back out ({}); the Java before it is "
                              "used.",
                              {kAppName, reason_text(n)});
    case OwnJavaEvent::stays_in_use:
        return format_message("{}'s new Java stays in use ({}): there is no Java before it to go "
                              "back to.",
                              {kAppName, reason_text(n)});
    case OwnJavaEvent::take_back_finished:
        return format_message("{}'s new Java: the take-back an earlier start began is finished; "
                              "{} is used.",
                              {kAppName, at});
    }
    return "";
}
