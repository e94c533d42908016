#include "mac/user_folders.h"

#include "mac/app_identity.h"
#include "mac/files.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// HOME as the user's shell has it; the account's own folder without it.
bool home_folder(std::string& home_out) {
    const char* home = getenv("HOME");
    if (home && home[0] == '/') {
        home_out = home;
        return true;
    }
    struct passwd* account = getpwuid(getuid());
    if (!account || !account->pw_dir || account->pw_dir[0] != '/') return false;
    home_out = account->pw_dir;
    return true;
}

bool library_folder(const char* kind, std::string& folder_out) {
    std::string home;
    if (!home_folder(home)) return false;
    folder_out = join_path(join_path(join_path(home, "Library"), kind), kAppName);
    return true;
}

} // namespace

bool user_support_folder(std::string& folder_out) {
    return library_folder("Application Support", folder_out);
}

bool user_log_folder(std::string& folder_out) {
    return library_folder("Logs", folder_out);
}

int make_private_folder(const std::string& path) {
    std::string parent;
    if (parent_path(path, parent)) make_folders(parent);
    if (mkdir(path.c_str(), 0700) == 0) return 0;
    int error = errno;
    struct stat st;
    if (error != EEXIST) return error;
    // No link is followed: the folder is used as this user's own.
    if (lstat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

bool folder_writable(const std::string& path) {
    return access(path.c_str(), W_OK | X_OK) == 0;
}
