#include "provisioning/adoptium.h"

#include <string.h>

#include <string_view>

#include "common/adoptium_package.h"
#include "common/java_policy.h"
#include "common/json_scan.h"

namespace {

// json_find_value stops at the first NUL, as the answers are C strings.
size_t text_length(const char* text, size_t nbytes) {
    const void* nul = memchr(text, 0, nbytes);
    return nul ? (size_t)((const char*)nul - text) : nbytes;
}

void lower_ascii(char* text) {
    for (; *text; text++)
        if (*text >= 'A' && *text <= 'Z') *text = (char)(*text - 'A' + 'a');
}

} // namespace

bool read_feature_release(const char* answer, size_t answer_nbytes, const char* track,
                          char* feature) {
    return json_find_value(answer, answer_nbytes, feature_release_key(track), feature,
                           sizeof ReleaseAsset().feature);
}

AssetAnswer read_release_asset(const char* answer, size_t answer_nbytes, ReleaseAsset* asset) {
    size_t length = text_length(answer, answer_nbytes);
    size_t object_offset = 0;
    size_t object_nbytes = 0;
    if (!find_package_object(std::string_view(answer, length), &object_offset, &object_nbytes))
        return AssetAnswer::no_package;
    const char* object = answer + object_offset;
    json_find_value(object, object_nbytes, "link", asset->link, sizeof asset->link);
    json_find_value(object, object_nbytes, "checksum", asset->checksum, sizeof asset->checksum);
    json_find_value(object, object_nbytes, "name", asset->name, sizeof asset->name);
    json_find_value(object, object_nbytes, "size", asset->size, sizeof asset->size);
    json_find_value(object, object_nbytes, "signature_link", asset->signature_link,
                    sizeof asset->signature_link);
    json_find_value(answer, length, "release_name", asset->release_name,
                    sizeof asset->release_name);
    lower_ascii(asset->checksum);

    bool complete =
        asset->release_name[0] && package_is_complete(asset->link, asset->checksum, asset->name);
    return complete ? AssetAnswer::complete : AssetAnswer::incomplete;
}
