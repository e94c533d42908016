// Writing and removing files for the own-Java installation and its swap.
#pragma once

#include <string>

// Creates or truncates the file (0666 before the umask) and writes all bytes.
// Returns 0 or an errno value.
int write_whole_file(const std::string& path, const std::string& bytes);

// Removes the folder with everything in it, or the file; symbolic links are
// removed, never followed. Errors are ignored.
void remove_tree(const std::string& path);
