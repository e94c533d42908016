#include "common/own_java_marker.h"

#include "common/adoptium_key.h"

namespace {

void put_line(BoundedText* out, std::string_view key, std::string_view value) {
    text_put(out, key);
    text_put(out, "=");
    text_put(out, value);
    text_put(out, "\n");
}

} // namespace

void put_own_java_marker_text(BoundedText* out, const OwnJavaMarker& marker) {
    text_put(out, "# MavroMFT's own Java (design/72). Only a Java folder with this file is "
                  "kept up to date by MavroMFT.\n");
    put_line(out, "vendor", "Eclipse Adoptium");
    put_line(out, "release", marker.release);
    put_line(out, "feature", marker.feature);
    put_line(out, "track", marker.track);
    put_line(out, "os", marker.os);
    put_line(out, "arch", marker.arch);
    put_line(out, "archive", marker.archive_name);
    put_line(out, "archive_sha256", marker.archive_sha256);
    put_line(out, "signed_by", kAdoptiumKeyFingerprint);
    put_line(out, "installed", marker.installed);
    put_line(out, "installed_by", "starter");
}
