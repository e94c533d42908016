// The few calls that differ between macOS and the Linux build of the macOS
// launcher. platform_darwin.cpp implements them on macOS, platform_linux.cpp
// everywhere else; the rest of mac/ is the same on both.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Keeps the arguments of main where the system cannot give them back later.
void platform_save_arguments(int argc, char** argv);

// The process arguments, the program path first.
std::vector<std::string> platform_process_arguments();

// The running executable's path, not yet canonical. Returns 0 or an errno value.
int platform_executable_path(std::string& path_out);

// Physical memory in bytes; false when it cannot be read.
bool platform_physical_memory(uint64_t& nbytes_out);

// Whether the quarantine attribute exists on path (symbolic links followed).
bool platform_has_quarantine(const std::string& path);

// The original location of a translocated bundle; false when the system
// cannot name one.
bool platform_untranslocated_path(const std::string& bundle_path, std::string& original_out);

// The Java launcher library inside a Java home, relative to it.
extern const char* const platform_jli_library;

// Whether this system's Java launcher library knows -XstartOnFirstThread.
extern const bool platform_has_start_on_first_thread;
