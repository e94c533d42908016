// The own-Java marker: the file directly inside a Java folder that says the
// folder is an own Java installed by a launcher, and which release it holds.
// The Java application reads it to decide whether it may keep the folder up
// to date, so both launchers write the same twelve lines.
#pragma once

#include <stddef.h>

#include <string>
#include <string_view>

#include "common/own_java_names.h"
#include "common/bounded_text.h"

constexpr char OWN_JAVA_MARKER_NAME[] = "mavroftp-java.txt";

constexpr WideName<sizeof OWN_JAVA_MARKER_NAME> OWN_JAVA_MARKER_WIDE =
    widen_ascii(OWN_JAVA_MARKER_NAME);

// The file an installation writes first into the folder it unpacks into and
// removes last; a Java folder holding it was left by a kill.
constexpr char DOWNLOADING_MARKER_NAME[] = "mavroftp-java.downloading";

constexpr WideName<sizeof DOWNLOADING_MARKER_NAME> DOWNLOADING_MARKER_WIDE =
    widen_ascii(DOWNLOADING_MARKER_NAME);

// What the marker names; every field is written as it stands.
struct OwnJavaMarker {
    std::string_view release;        // Adoptium's release name of the installed JRE
    std::string_view feature;        // the feature version as Adoptium gave it
    std::string_view track;          // the policy's track as read
    std::string_view os;             // Adoptium's names for the system the JRE is for
    std::string_view arch;           //
    std::string_view archive_name;   // the archive's file name as Adoptium named it
    std::string_view archive_sha256; // 64 lower-case hexadecimal digits
    std::string_view installed;      // the UTC time of writing, "YYYY-MM-DDThh:mm:ssZ"
};

// The twelve lines, each ended by a line feed. The first names the server
// product in every build, and the key is Adoptium's signing key.
void put_own_java_marker_text(BoundedText* out, const OwnJavaMarker& marker);
// The same as std::string (own_java_marker_string.cpp).
std::string own_java_marker_text(const OwnJavaMarker& marker);
