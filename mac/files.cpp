#include "mac/files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool read_whole_file(const std::string& path, std::string& bytes_out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string bytes;
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    if (ok) bytes_out.swap(bytes);
    return ok;
}

bool read_file_start(const std::string& path, size_t max_nbytes, std::string& bytes_out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::string bytes(max_nbytes, '\0');
    size_t filled = 0;
    bool ok = true;
    while (filled < max_nbytes) {
        ssize_t n = read(fd, &bytes[filled], max_nbytes - filled);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    close(fd);
    bytes.resize(filled);
    if (ok) bytes_out.swap(bytes);
    return ok;
}

bool is_regular_file(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool path_exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

std::string join_path(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool parent_path(const std::string& path, std::string& parent_out) {
    size_t end = path.size();
    while (end > 1 && path[end - 1] == '/')
        --end;
    if (end == 0 || (end == 1 && path[0] == '/')) return false;
    size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos) return false;
    size_t parent_end = slash;
    while (parent_end > 0 && path[parent_end - 1] == '/')
        --parent_end;
    parent_out = parent_end == 0 ? std::string("/") : path.substr(0, parent_end);
    return true;
}

std::vector<std::string> path_components(const std::string& path) {
    std::vector<std::string> parts;
    if (!path.empty() && path[0] == '/') parts.push_back("/");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

bool same_path(const std::string& a, const std::string& b) {
    return path_components(a) == path_components(b);
}

int canonical_path(const std::string& path, std::string& canonical_out) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return errno;
    canonical_out = resolved;
    free(resolved);
    return 0;
}

void make_folders(const std::string& path) {
    std::string parent;
    if (mkdir(path.c_str(), 0777) == 0 || errno == EEXIST) return;
    if (errno != ENOENT || !parent_path(path, parent)) return;
    make_folders(parent);
    mkdir(path.c_str(), 0777);
}
