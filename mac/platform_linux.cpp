// Linux side of the platform calls, so that the macOS launcher runs and is
// tested on Linux.
//
//   arguments      saved from main
//   executable     /proc/self/exe
//   memory         sysconf
//   quarantine     the user.com.apple.quarantine attribute (settable with setfattr)
//   lower case     towlower_l in a UTF-8 locale
//   translocation  none: Linux never names an original path
//   processor      ELF e_machine of this build
//   proxies        none: no system proxy settings, no setup scripts run
//   own Java       Adoptium's JRE for Linux on x64
//   renames        renameat2 with RENAME_NOREPLACE
#include "mac/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <climits>
#include <locale.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <wctype.h>

namespace {
std::vector<std::string> saved_arguments;
}

const char* const platform_jli_library = "lib/libjli.so";
const LibraryFormat platform_library_format = LibraryFormat::elf;
#if defined(__x86_64__)
const uint32_t platform_processor = ELF_MACHINE_X86_64;
#elif defined(__aarch64__)
const uint32_t platform_processor = ELF_MACHINE_AARCH64;
#elif defined(__i386__)
const uint32_t platform_processor = ELF_MACHINE_386;
#elif defined(__arm__)
const uint32_t platform_processor = ELF_MACHINE_ARM;
#else
#error "name this processor's ELF e_machine value"
#endif
// Linux's libjli refuses the option ("Unrecognized option").
const bool platform_has_start_on_first_thread = false;
const char* const platform_adoptium_os = "linux";
const char* const platform_adoptium_arch = "x64";

void platform_save_arguments(int argc, char** argv) {
    saved_arguments.assign(argv, argv + argc);
}

std::vector<std::string> platform_process_arguments() {
    return saved_arguments;
}

int platform_executable_path(std::string& path_out) {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n < 0) return errno;
    if (n == static_cast<ssize_t>(sizeof buffer)) return ENAMETOOLONG;
    path_out.assign(buffer, static_cast<size_t>(n));
    return 0;
}

bool platform_physical_memory(uint64_t& nbytes_out) {
    long pages = sysconf(_SC_PHYS_PAGES);
    long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0) return false;
    nbytes_out = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size);
    return true;
}

bool platform_has_quarantine(const std::string& path) {
    return getxattr(path.c_str(), "user.com.apple.quarantine", nullptr, 0) >= 0;
}

uint32_t platform_lowercase(uint32_t code_point) {
    static locale_t utf8 = [] {
        for (const char* name : {"C.UTF-8", "en_US.UTF-8"}) {
            locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
            if (loc) return loc;
        }
        return static_cast<locale_t>(0);
    }();
    if (!utf8) return code_point;
    return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(code_point), utf8));
}

bool platform_untranslocated_path(const std::string&, std::string&) {
    return false;
}

bool platform_system_proxies(const std::string&, ProxyList&) {
    return false;
}

bool platform_setup_script_proxies(const std::string&, const std::string&, ProxyList&) {
    return false;
}

int platform_rename_exclusive(const std::string& from, const std::string& to) {
    return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0
                                                                                          : errno;
}
