// The launcher's own Java: when this Mac has no Java 21 or later, the newest
// Temurin JRE of the policy's track is fetched from Adoptium, checked, unpacked
// into Java.new, proven to run, marked and renamed to Java.
#pragma once

#include <string>

// The Adoptium API base address when the policy names none.
constexpr const char* kAdoptiumApiBase = "https://api.adoptium.net/v3/";

// Every outcome goes to the launcher log; the Java discovery that follows
// finds a successful installation as the folder Java. interactive allows the
// download notice.
void install_own_java(const std::string& app_folder, bool interactive);

// The twelve lines of the own-Java marker.
std::string own_java_marker_text(const std::string& release_name, const std::string& feature,
                                 const std::string& track, const std::string& archive_name,
                                 const std::string& checksum, const std::string& installed);
