// The Java policy (read only, never written by the launcher), the own-Java
// marker and the unfinished-download marker.
#pragma once
#include <windows.h>
#include <stddef.h>

#include "common/own_java_marker.h"

constexpr const wchar_t* OWN_JAVA_MARKER = OWN_JAVA_MARKER_WIDE.text;
constexpr const wchar_t* DOWNLOADING_MARKER = DOWNLOADING_MARKER_WIDE.text;

// Value capacities in bytes, terminator included.
constexpr size_t POLICY_INSTALL_OWN_CAPACITY = 16;
constexpr size_t POLICY_API_CAPACITY = 1024;
constexpr size_t POLICY_TRACK_CAPACITY = 16;
constexpr size_t MARKER_RELEASE_CAPACITY = 128;
constexpr size_t MARKER_READY_CAPACITY = 8;
constexpr size_t OWN_JAVA_MARKER_CAPACITY = 2048;

// The last value of `key` in the key=value file at `path`, cut to capacity - 1.
// False when the file cannot be read or holds no such line.
bool read_key_value(const wchar_t* path, const char* key, char* value, size_t capacity);

// A value of the policy file in the working folder, or `fallback` (cut to
// capacity - 1) when the file, the key or its value is missing. The file is
// read afresh on every call.
void read_policy_value(const char* key, char* value, size_t capacity, const char* fallback);

// The policy's answers as the provisioning uses them.
bool policy_installs_own_java();                    // install_own is exactly "true"
void policy_api_base(char* value, size_t capacity); // ends in '/' as far as it fits
void policy_track(char* value, size_t capacity);    // as written, default "lts"

// A key of the own-Java marker in `folder`.
bool read_marker_value(const wchar_t* folder, const char* key, char* value, size_t capacity);

// Writes the own-Java marker into `java_folder`, stamped with the current UTC
// time; false with the last error set when it cannot be written.
bool write_own_java_marker(const wchar_t* java_folder, const char* release, const char* feature,
                           const char* track, const char* archive_name, const char* archive_sha256);

// The marker's twelve lines for the time `utc`, cut to capacity - 1 bytes;
// returns the byte count.
size_t format_own_java_marker(char* out, size_t capacity, const char* release, const char* feature,
                              const char* track, const char* archive_name,
                              const char* archive_sha256, const SYSTEMTIME& utc);

// Whether the folder holds the unfinished-download marker, which the
// installation writes before its first file and removes once the own-Java
// marker stands. Only its existence matters.
bool has_downloading_marker(const wchar_t* java_folder);
