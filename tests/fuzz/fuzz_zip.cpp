// The zip walk on arbitrary archives: no crash, and every path handed to the
// writer stays below the target folder once joined to it and means the same
// to Windows as it says: no backslash, no empty, "." or ".." part, no part
// ending in a dot or a space, no colon, control character or <>"|?*.
#include "common/zip_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void check(bool ok, const char* what, const char* path) {
    if (!ok) {
        std::fprintf(stderr, "bad entry (%s): %s\n", what, path);
        std::abort();
    }
}

int check_entry(void* context, const UnpackedEntry& entry, uint32_t* system_error) {
    const char* p = entry.path;
    size_t len = std::strlen(p);
    check(len > 0 && len < kZipNameCapacity, "length", p);
    check(std::strchr(p, '\\') == nullptr, "separator", p);
    for (const char* part = p;;) {
        const char* slash = std::strchr(part, '/');
        size_t n = slash ? size_t(slash - part) : std::strlen(part);
        check(n > 0 && !(n == 1 && part[0] == '.'), "empty or dot part", p);
        check(!(n == 2 && part[0] == '.' && part[1] == '.'), "dot-dot", p);
        check(part[n - 1] != '.' && part[n - 1] != ' ', "trailing dot or space", p);
        for (size_t i = 0; i < n; i++)
            check((unsigned char)part[i] >= 0x20 && !std::strchr(":<>\"|?*", part[i]), "character",
                  p);
        if (!slash) break;
        part = slash + 1;
    }
    check(entry.is_folder ? entry.data == nullptr : entry.data != nullptr || entry.size == 0,
          "data", p);
    // Touch every byte so that a wrong size shows under the sanitizer.
    unsigned sum = 0;
    for (size_t i = 0; i < entry.size; i++)
        sum += entry.data[i];
    *static_cast<unsigned*>(context) += sum;
    *system_error = 0;
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint64_t total = 0;
    estimate_unpacked_size(data, size, &total);
    unsigned sum = 0;
    UnzipFailure failure;
    if (unzip_archive_entries(data, size, check_entry, &sum, &failure) != 0)
        check(std::memchr(failure.reason, 0, sizeof failure.reason) != nullptr &&
                  failure.reason[0] != '\0',
              "reason", failure.reason);
    return 0;
}
