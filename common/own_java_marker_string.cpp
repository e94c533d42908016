// The marker as std::string, apart from the writer so that a program that
// writes into its own buffer links no std::string code.
#include "common/own_java_marker.h"

#include "common/bounded_text_string.h"

std::string own_java_marker_text(const OwnJavaMarker& marker) {
    return bounded_text_string([&](BoundedText* out) { put_own_java_marker_text(out, marker); });
}
