#include "common/java_policy.h"

bool policy_says_install_own(std::string_view install_own) {
    return install_own == "true";
}

bool track_follows_latest(std::string_view track) {
    return track == "latest";
}

const char* feature_release_key(std::string_view track) {
    return track_follows_latest(track) ? "most_recent_feature_release" : "most_recent_lts";
}

std::string api_base_with_slash(std::string_view base, size_t max_nbytes) {
    std::string text(base);
    if (!text.empty() && text.back() != '/' && text.size() < max_nbytes) text += '/';
    return text;
}

std::string adoptium_releases_query(std::string_view api_base) {
    std::string url(api_base);
    url += "info/available_releases";
    return url;
}

std::string adoptium_asset_query(std::string_view api_base, std::string_view feature,
                                 std::string_view os, std::string_view arch) {
    std::string url(api_base);
    url += "assets/latest/";
    url += feature;
    url += "/hotspot?architecture=";
    url += arch;
    url += "&image_type=jre&os=";
    url += os;
    url += "&vendor=eclipse";
    return url;
}
