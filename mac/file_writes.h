// Writing and removing files for the own-Java installation and its swap.
#pragma once

#include <string>
#include <sys/types.h>

// Creates or truncates the file (0666 before the umask) and writes all bytes.
// Returns 0 or an errno value.
int write_whole_file(const std::string& path, const std::string& bytes);

// A new file at the path, open for reading and writing, that nothing else
// had before: whatever was there is removed first (a symbolic link itself,
// never its target), and should anything take its place meanwhile, nothing
// is opened. Returns the descriptor, or -1 with errno set.
int create_fresh_file(const std::string& path, mode_t mode);

// create_fresh_file (0666 before the umask) with all bytes written into it.
// Returns 0 or an errno value.
int write_fresh_file(const std::string& path, const std::string& bytes);

// Removes the folder with everything in it, or the file; symbolic links are
// removed, never followed. Errors are ignored.
void remove_tree(const std::string& path);
