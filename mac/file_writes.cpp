#include "mac/file_writes.h"

#include <cerrno>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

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
int remove_entry(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}
} // namespace

void remove_tree(const std::string& path) {
    nftw(path.c_str(), remove_entry, 32, FTW_DEPTH | FTW_PHYS);
}
