// The few calls that differ between macOS and the Linux build of the macOS
// launcher. platform_darwin.cpp implements them on macOS, platform_linux.cpp
// everywhere else; the rest of mac/ is the same on both.
#pragma once

#include "common/library_arch.h"
#include "mac/proxy_entry.h"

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

// The lower case of a code point beyond ASCII, by the system's UTF-8
// character table (the process itself stays in the C locale); the code point
// itself when the system has no such table.
uint32_t platform_lowercase(uint32_t code_point);

// The original location of a translocated bundle; false when the system
// cannot name one.
bool platform_untranslocated_path(const std::string& bundle_path, std::string& original_out);

// The Java launcher library inside a Java home, relative to it.
extern const char* const platform_jli_library;

// How this system's libraries name their processor, and this program's own.
extern const LibraryFormat platform_library_format;
extern const uint32_t platform_processor;

// Whether this system's Java launcher library knows -XstartOnFirstThread.
extern const bool platform_has_start_on_first_thread;

// The system's proxy list for the URL; false when the network settings are
// not a dictionary or the URL cannot be made.
bool platform_system_proxies(const std::string& url, ProxyList& list_out);

// The proxy list that a setup script gives for the URL; false when its
// evaluation gives none.
bool platform_setup_script_proxies(const std::string& script, const std::string& url,
                                   ProxyList& list_out);

// Adoptium's words for this system in its asset query and in the own-Java
// marker, so that an own Java is one that runs here.
extern const char* const platform_adoptium_os;
extern const char* const platform_adoptium_arch;

// Renames without replacing anything at `to` (renamex_np with RENAME_EXCL,
// renameat2 with RENAME_NOREPLACE). Returns 0 or an errno value.
int platform_rename_exclusive(const std::string& from, const std::string& to);
