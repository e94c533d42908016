#include "common/adoptium_package.h"

constexpr size_t kSha256HexDigits = 64;

bool is_plain_archive_name(std::string_view name) {
    return name.find_first_of("/\\") == std::string_view::npos;
}

bool package_is_complete(std::string_view link, std::string_view checksum, std::string_view name) {
    return !link.empty() && checksum.size() == kSha256HexDigits && is_plain_archive_name(name);
}
