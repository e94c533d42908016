#include "common/own_java_marker.h"

#include "common/adoptium_key.h"

namespace {

void add_line(std::string* text, std::string_view key, std::string_view value) {
    text->append(key).append("=").append(value).append("\n");
}

} // namespace

std::string own_java_marker_text(const OwnJavaMarker& marker) {
    std::string text = "# MavroMFT's own Java (design/72). Only a Java folder with this file is "
                       "kept up to date by MavroMFT.\n";
    add_line(&text, "vendor", "Eclipse Adoptium");
    add_line(&text, "release", marker.release);
    add_line(&text, "feature", marker.feature);
    add_line(&text, "track", marker.track);
    add_line(&text, "os", marker.os);
    add_line(&text, "arch", marker.arch);
    add_line(&text, "archive", marker.archive_name);
    add_line(&text, "archive_sha256", marker.archive_sha256);
    add_line(&text, "signed_by", kAdoptiumKeyFingerprint);
    add_line(&text, "installed", marker.installed);
    add_line(&text, "installed_by", "starter");
    return text;
}
