// The std::string forms of the policy's texts, kept out of java_policy.cpp so
// that a program calling none of them links no std::string code.
#include "common/java_policy.h"

#include "common/bounded_text_string.h"

std::string api_base_with_slash(std::string_view base, size_t max_nbytes) {
    std::string text(base);
    if (api_base_takes_slash(base, max_nbytes)) text += '/';
    return text;
}

std::string adoptium_releases_query(std::string_view api_base) {
    return bounded_text_string(
        [&](BoundedText* out) { put_adoptium_releases_query(out, api_base); });
}

std::string adoptium_asset_query(std::string_view api_base, std::string_view feature,
                                 std::string_view os, std::string_view arch) {
    return bounded_text_string(
        [&](BoundedText* out) { put_adoptium_asset_query(out, api_base, feature, os, arch); });
}
