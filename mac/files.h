// Small path and file helpers over POSIX calls.
#pragma once

#include <string>
#include <vector>

// The whole file; false when it cannot be opened or read.
bool read_whole_file(const std::string& path, std::string& bytes_out);

// At most max_nbytes from the start of the file (fewer when it is shorter);
// false when it cannot be opened or read.
bool read_file_start(const std::string& path, size_t max_nbytes, std::string& bytes_out);

// A regular file, symbolic links followed.
bool is_regular_file(const std::string& path);

// Any kind of file system object, a dangling symbolic link included.
bool path_exists(const std::string& path);

// The path with the name appended, one "/" between them.
std::string join_path(const std::string& folder, const std::string& name);

// The path without its last component; false for "/", "" and a bare name.
bool parent_path(const std::string& path, std::string& parent_out);

// The names between the slashes, "." parts skipped.
std::vector<std::string> path_components(const std::string& path);

// Equal component by component (so "/a//b/" and "/a/b" are the same).
bool same_path(const std::string& a, const std::string& b);

// realpath; 0 or an errno value.
int canonical_path(const std::string& path, std::string& canonical_out);

// Creates the folder and every missing parent (0777 before the umask).
void make_folders(const std::string& path);
