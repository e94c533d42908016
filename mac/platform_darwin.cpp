// macOS side of the platform calls. Built on macOS only.
//
//   arguments      _NSGetArgc / _NSGetArgv
//   executable     _NSGetExecutablePath
//   memory         sysctlbyname("hw.memsize")
//   quarantine     getxattr("com.apple.quarantine")
//   translocation  SecTranslocateCreateOriginalPathForURL, loaded at run time
#include "mac/platform.h"

#include <cerrno>
#include <crt_externs.h>
#include <dlfcn.h>
#include <mach-o/dyld.h>
#include <sys/sysctl.h>
#include <sys/xattr.h>

#include <CoreFoundation/CoreFoundation.h>

const char* const platform_jli_library = "lib/libjli.dylib";
const bool platform_has_start_on_first_thread = true;

void platform_save_arguments(int, char**) {}

std::vector<std::string> platform_process_arguments() {
    int argc = *_NSGetArgc();
    char** argv = *_NSGetArgv();
    return std::vector<std::string>(argv, argv + argc);
}

int platform_executable_path(std::string& path_out) {
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::string buffer(size, '\0');
    if (size == 0 || _NSGetExecutablePath(&buffer[0], &size) != 0) return ENAMETOOLONG;
    path_out.assign(buffer.c_str());
    return 0;
}

bool platform_physical_memory(uint64_t& nbytes_out) {
    uint64_t value = 0;
    size_t size = sizeof value;
    if (sysctlbyname("hw.memsize", &value, &size, nullptr, 0) != 0) return false;
    nbytes_out = value;
    return true;
}

bool platform_has_quarantine(const std::string& path) {
    return getxattr(path.c_str(), "com.apple.quarantine", nullptr, 0, 0, 0) >= 0;
}

bool platform_untranslocated_path(const std::string& bundle_path, std::string& original_out) {
    using OriginalPathFn = CFURLRef (*)(CFURLRef, CFErrorRef*);
    void* security = dlopen("/System/Library/Frameworks/Security.framework/Security", RTLD_NOW);
    if (!security) return false;
    auto original_path =
        reinterpret_cast<OriginalPathFn>(dlsym(security, "SecTranslocateCreateOriginalPathForURL"));
    if (!original_path) return false;

    CFURLRef url = CFURLCreateFromFileSystemRepresentation(
        kCFAllocatorDefault, reinterpret_cast<const UInt8*>(bundle_path.data()),
        static_cast<CFIndex>(bundle_path.size()), true);
    if (!url) return false;
    CFErrorRef error = nullptr;
    CFURLRef original = original_path(url, &error);
    CFRelease(url);
    if (error) CFRelease(error);
    if (!original) return false;

    UInt8 buffer[4096];
    Boolean converted = CFURLGetFileSystemRepresentation(original, true, buffer, sizeof buffer);
    CFRelease(original);
    if (!converted) return false;
    original_out.assign(reinterpret_cast<const char*>(buffer));
    return true;
}
