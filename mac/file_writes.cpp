#include "mac/file_writes.h"

#include <cerrno>
#include <fcntl.h>
#include <dirent.h>
#include <unistd.h>

#include <vector>

namespace {

int write_and_close(int fd, const std::string& bytes) {
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0 && error == 0) error = errno;
    return error;
}

} // namespace

int write_whole_file(const std::string& path, const std::string& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return errno;
    return write_and_close(fd, bytes);
}

int create_fresh_file(const std::string& path, mode_t mode) {
    unlink(path.c_str());
    return open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

int write_fresh_file(const std::string& path, const std::string& bytes) {
    int fd = create_fresh_file(path, 0666);
    if (fd < 0) return errno;
    return write_and_close(fd, bytes);
}

namespace {

// A Java tree is a few levels deep; anything far deeper is not ours to walk.
constexpr int kMaxTreeDepth = 64;

void remove_inside(int folder_fd, int depth);

// The entry `name` of the open folder: a file or link is unlinked as it is,
// a folder is opened without following a link and emptied through its
// descriptor, so that swapping a folder for a link meanwhile leads nowhere.
void remove_at(int folder_fd, const char* name, int depth) {
    if (unlinkat(folder_fd, name, 0) == 0) return;
    int fd = openat(folder_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    if (depth < kMaxTreeDepth) remove_inside(fd, depth + 1);
    close(fd);
    unlinkat(folder_fd, name, AT_REMOVEDIR);
}

void remove_inside(int folder_fd, int depth) {
    int list_fd = dup(folder_fd);
    if (list_fd < 0) return;
    DIR* listing = fdopendir(list_fd);
    if (!listing) {
        close(list_fd);
        return;
    }
    std::vector<std::string> names;
    while (struct dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
    for (const std::string& name : names)
        remove_at(folder_fd, name.c_str(), depth);
}

} // namespace

void remove_tree(const std::string& path) {
    // A link at the root goes as the link itself, as every link inside.
    if (unlink(path.c_str()) == 0) return;
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    remove_inside(fd, 0);
    close(fd);
    rmdir(path.c_str());
}
