// macOS side of the platform calls. Built for macOS only: natively there, or by
// the macos preset's Zig cross build.
//
//   arguments      _NSGetArgc / _NSGetArgv
//   executable     _NSGetExecutablePath
//   memory         sysctlbyname("hw.memsize")
//   quarantine     getxattr("com.apple.quarantine")
//   lower case     towlower_l in a UTF-8 locale (xlocale.h declares it on macOS)
//   translocation  SecTranslocateCreateOriginalPathForURL, loaded at run time
//   processor      Mach-O cpu type of this build
//   proxies        CFNetworkCopySystemProxySettings, CFNetworkCopyProxiesForURL,
//                  CFNetworkCopyProxiesForAutoConfigurationScript
//   own Java       Adoptium's JRE for macOS on Apple Silicon
//   renames        renamex_np with RENAME_EXCL
#include "mac/platform.h"

#include <cerrno>
#include <stdio.h>
#include <crt_externs.h>
#include <dlfcn.h>
#include <mach-o/dyld.h>
#include <sys/sysctl.h>
#include <wctype.h>
#include <xlocale.h>

#include "mac/platform_darwin_sdk.h"

const char* const platform_jli_library = "lib/libjli.dylib";
const LibraryFormat platform_library_format = LibraryFormat::mach_o;
#if defined(__arm64__)
const uint32_t platform_processor = MACHO_CPU_ARM64;
#elif defined(__x86_64__)
const uint32_t platform_processor = MACHO_CPU_X86_64;
#else
#error "name this processor's Mach-O cpu type"
#endif
const bool platform_has_start_on_first_thread = true;
const char* const platform_adoptium_os = "mac";
const char* const platform_adoptium_arch = "aarch64";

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

uint32_t platform_lowercase(uint32_t code_point) {
    static locale_t utf8 = [] {
        for (const char* name : {"UTF-8", "en_US.UTF-8"}) {
            locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
            if (loc) return loc;
        }
        return static_cast<locale_t>(0);
    }();
    if (!utf8) return code_point;
    return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(code_point), utf8));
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

namespace {

// A failed conversion counts as not a string.
bool cf_string_text(CFTypeRef value, std::string& text_out) {
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) return false;
    CFStringRef string = static_cast<CFStringRef>(value);
    CFIndex size =
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(string), kCFStringEncodingUTF8);
    if (size == kCFNotFound) return false;
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    if (!CFStringGetCString(string, buffer.data(), size + 1, kCFStringEncodingUTF8)) return false;
    text_out = buffer.data();
    return true;
}

ProxyKind proxy_kind(CFTypeRef type) {
    if (CFEqual(type, kCFProxyTypeNone)) return ProxyKind::none;
    if (CFEqual(type, kCFProxyTypeSOCKS)) return ProxyKind::socks;
    if (CFEqual(type, kCFProxyTypeHTTP)) return ProxyKind::http;
    if (CFEqual(type, kCFProxyTypeHTTPS)) return ProxyKind::https;
    if (CFEqual(type, kCFProxyTypeAutoConfigurationURL)) return ProxyKind::setup_script_url;
    if (CFEqual(type, kCFProxyTypeAutoConfigurationJavaScript)) return ProxyKind::setup_script_text;
    return ProxyKind::other;
}

void read_proxy_list(CFArrayRef array, ProxyList& list_out) {
    list_out.is_array = array && CFGetTypeID(array) == CFArrayGetTypeID();
    if (!list_out.is_array) return;
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        CFTypeRef item = CFArrayGetValueAtIndex(array, i);
        if (!item || CFGetTypeID(item) != CFDictionaryGetTypeID()) continue;
        CFDictionaryRef proxy = static_cast<CFDictionaryRef>(item);
        CFTypeRef type = CFDictionaryGetValue(proxy, kCFProxyTypeKey);
        if (!type) continue;
        ProxyEntry entry;
        entry.kind = proxy_kind(type);
        cf_string_text(CFDictionaryGetValue(proxy, kCFProxyHostNameKey), entry.host);
        CFTypeRef port = CFDictionaryGetValue(proxy, kCFProxyPortNumberKey);
        int64_t port_value = 0;
        if (port && CFGetTypeID(port) == CFNumberGetTypeID() &&
            CFNumberGetValue(static_cast<CFNumberRef>(port), kCFNumberSInt64Type, &port_value))
            entry.port = port_value;
        CFTypeRef script_url = CFDictionaryGetValue(proxy, kCFProxyAutoConfigurationURLKey);
        if (script_url && CFGetTypeID(script_url) == CFURLGetTypeID())
            script_url = CFURLGetString(static_cast<CFURLRef>(script_url));
        std::string text;
        if (cf_string_text(script_url, text)) entry.setup_script_url = text;
        if (cf_string_text(CFDictionaryGetValue(proxy, kCFProxyAutoConfigurationJavaScriptKey),
                           text))
            entry.setup_script_text = text;
        list_out.entries.push_back(entry);
    }
}

CFStringRef utf8_string(const std::string& text) {
    return CFStringCreateWithBytes(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

CFURLRef url_of(const std::string& text) {
    CFStringRef string = utf8_string(text);
    if (!string) return nullptr;
    CFURLRef url = CFURLCreateWithString(kCFAllocatorDefault, string, nullptr);
    CFRelease(string);
    return url;
}

} // namespace

bool platform_system_proxies(const std::string& url, ProxyList& list_out) {
    CFDictionaryRef settings = CFNetworkCopySystemProxySettings();
    if (!settings) return false;
    CFURLRef target = nullptr;
    if (CFGetTypeID(settings) == CFDictionaryGetTypeID()) target = url_of(url);
    if (!target) {
        CFRelease(settings);
        return false;
    }
    CFArrayRef proxies = CFNetworkCopyProxiesForURL(target, settings);
    read_proxy_list(proxies, list_out);
    if (proxies) CFRelease(proxies);
    CFRelease(target);
    CFRelease(settings);
    return true;
}

bool platform_setup_script_proxies(const std::string& script, const std::string& url,
                                   ProxyList& list_out) {
    CFStringRef script_text = utf8_string(script);
    CFURLRef target = url_of(url);
    CFArrayRef proxies = nullptr;
    if (script_text && target) {
        CFErrorRef error = nullptr;
        proxies = CFNetworkCopyProxiesForAutoConfigurationScript(script_text, target, &error);
        if (error) CFRelease(error);
    }
    if (script_text) CFRelease(script_text);
    if (target) CFRelease(target);
    if (!proxies) return false;
    read_proxy_list(proxies, list_out);
    CFRelease(proxies);
    return true;
}

int platform_rename_exclusive(const std::string& from, const std::string& to) {
    return renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0 ? 0 : errno;
}
