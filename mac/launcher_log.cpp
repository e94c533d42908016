#include "mac/launcher_log.h"

#include "mac/app_identity.h"
#include "mac/files.h"
#include "mac/text.h"
#include "mac/user_folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool per_user_chosen = false;
// The app folder log whose failure the per-user log has explained already.
std::string explained_path;

// 0 or an errno value; a short write counts as failed.
int append_to(const std::string& path, const std::string& line) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return errno;
    ssize_t n = write(fd, line.data(), line.size());
    int error = n == static_cast<ssize_t>(line.size()) ? 0 : (n < 0 ? errno : EIO);
    close(fd);
    return error;
}

// The stem and extension split as the Windows log splits them: the
// extension from the last '.' after the last '/'.
void split_extension(const std::string& path, std::string& stem, std::string& extension) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        stem = path;
        extension.clear();
        return;
    }
    stem = path.substr(0, dot);
    extension = path.substr(dot);
}

// Only the newest kUserLogKeep rolled files stay.
void prune_rolled(const std::string& log_path) {
    std::string stem, extension, folder;
    split_extension(log_path, stem, extension);
    if (!parent_path(log_path, folder)) return;
    std::string base = stem.substr(folder.size() + 1) + "-";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> rolled;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.size() > base.size() + extension.size() &&
            name.compare(0, base.size(), base) == 0 &&
            name.compare(name.size() - extension.size(), extension.size(), extension) == 0)
            rolled.push_back(name);
    }
    closedir(dir);
    // Fixed-width digits: the order of the names is that of the times.
    std::sort(rolled.begin(), rolled.end());
    for (size_t i = 0; i + kUserLogKeep < rolled.size(); ++i)
        unlink(join_path(folder, rolled[i]).c_str());
}

void roll_if_full(const std::string& path, size_t adding_nbytes) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0 ||
        static_cast<uint64_t>(st.st_size) + adding_nbytes <= kUserLogRollNbytes)
        return;
    time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) return;
    std::string rolled = rolled_log_name(path, local.tm_year + 1900, local.tm_mon + 1,
                                         local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    if (rename(path.c_str(), rolled.c_str()) == 0) prune_rolled(path);
}

void append_per_user(const std::string& line) {
    std::string path, folder;
    if (!per_user_log_path(path) || !parent_path(path, folder)) return;
    make_folders(folder);
    roll_if_full(path, line.size());
    append_to(path, line);
}

} // namespace

bool per_user_log_path(std::string& path_out) {
    std::string folder;
    if (!user_log_folder(folder)) return false;
    // The same file name as the app folder's log.
    std::string relative = kLauncherLogPath;
    path_out = join_path(folder, relative.substr(relative.rfind('/') + 1));
    return true;
}

std::string rolled_log_name(const std::string& log_path, int year, int month, int day, int hour,
                            int minute, int second) {
    std::string stem, extension;
    split_extension(log_path, stem, extension);
    char stamp[32];
    snprintf(stamp, sizeof stamp, "-%04d%02d%02d-%02d%02d%02d", year, month, day, hour, minute,
             second);
    return stem + stamp + extension;
}

void use_per_user_log() {
    per_user_chosen = true;
}

void append_log_message(const std::string& folder, const std::string& message) {
    std::string line = message + "\n";
    if (!per_user_chosen) {
        std::string path = join_path(folder, kLauncherLogPath);
        std::string logs;
        if (parent_path(path, logs)) make_folders(logs);
        int error = append_to(path, line);
        if (error == 0) return;
        // The folder that could not be made is the cause to name.
        if (error == ENOENT && mkdir(logs.c_str(), 0777) != 0 && errno != EEXIST) error = errno;
        // A start must not fail unseen because this user cannot write the
        // app folder; the user's own log says where the lines went.
        if (explained_path != path) {
            explained_path = path;
            append_per_user(format_message("The log cannot be written at {} ({}), so {} logs here.",
                                           {to_valid_utf8(path), os_error_text(error), kAppName}) +
                            "\n");
        }
    }
    append_per_user(line);
}
