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

bool api_base_takes_slash(std::string_view base, size_t max_nbytes) {
    return !base.empty() && base.back() != '/' && base.size() < max_nbytes;
}

void put_adoptium_releases_query(BoundedText* out, std::string_view api_base) {
    text_put(out, api_base);
    text_put(out, "info/available_releases");
}

void put_adoptium_asset_query(BoundedText* out, std::string_view api_base, std::string_view feature,
                              std::string_view os, std::string_view arch) {
    text_put(out, api_base);
    text_put(out, "assets/latest/");
    text_put(out, feature);
    text_put(out, "/hotspot?architecture=");
    text_put(out, arch);
    text_put(out, "&image_type=jre&os=");
    text_put(out, os);
    text_put(out, "&vendor=eclipse");
}
