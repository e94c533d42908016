#include "provisioning/policy_marker.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string_view>

#include "common/java_policy.h"
#include "common/key_value_text.h"
#include "common/own_java_names.h"
#include "provisioning/whole_file.h"
#include "provisioning/working_folder.h"
#include "win_base/paths.h"

namespace {

void copy_cut(char* out, size_t capacity, const char* text) {
    size_t n = strlen(text);
    if (n > capacity - 1) n = capacity - 1;
    memcpy(out, text, n);
    out[n] = '\0';
}

} // namespace

bool read_key_value(const wchar_t* path, const char* key, char* value, size_t capacity) {
    size_t size = 0;
    char* text = read_whole_file(path, &size);
    if (!text) return false;
    bool found = find_key_value(text, key, value, capacity);
    free(text);
    return found;
}

void read_policy_value(const char* key, char* value, size_t capacity, const char* fallback) {
    wchar_t path[PATH_CAPACITY];
    working_path(JAVA_POLICY_PATH_WIDE.text, path);
    if (!read_key_value(path, key, value, capacity) || value[0] == '\0')
        copy_cut(value, capacity, fallback);
}

bool policy_installs_own_java() {
    char value[POLICY_INSTALL_OWN_CAPACITY];
    read_policy_value("install_own", value, sizeof value, "false");
    return policy_says_install_own(value);
}

void policy_api_base(char* value, size_t capacity) {
    read_policy_value("api", value, capacity, DEFAULT_ADOPTIUM_API);
    size_t n = strlen(value);
    if (api_base_takes_slash(std::string_view(value, n), capacity - 1)) {
        value[n] = '/';
        value[n + 1] = '\0';
    }
}

void policy_track(char* value, size_t capacity) {
    read_policy_value("track", value, capacity, DEFAULT_JAVA_TRACK);
}

bool read_marker_value(const wchar_t* folder, const char* key, char* value, size_t capacity) {
    wchar_t path[PATH_CAPACITY];
    join_path(folder, OWN_JAVA_MARKER, path);
    return read_key_value(path, key, value, capacity);
}

size_t format_own_java_marker(char* out, size_t capacity, const char* release, const char* feature,
                              const char* track, const char* archive_name,
                              const char* archive_sha256, const SYSTEMTIME& utc) {
    char installed[32];
    snprintf(installed, sizeof installed, "%04u-%02u-%02uT%02u:%02u:%02uZ", utc.wYear, utc.wMonth,
             utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
    BoundedText text = bounded_text(out, capacity);
    put_own_java_marker_text(&text, {release, feature, track, "windows", "x64", archive_name,
                                     archive_sha256, installed});
    return text_held(text);
}

bool write_own_java_marker(const wchar_t* java_folder, const char* release, const char* feature,
                           const char* track, const char* archive_name,
                           const char* archive_sha256) {
    SYSTEMTIME utc;
    GetSystemTime(&utc);
    char text[OWN_JAVA_MARKER_CAPACITY];
    size_t size = format_own_java_marker(text, sizeof text, release, feature, track, archive_name,
                                         archive_sha256, utc);
    wchar_t path[PATH_CAPACITY];
    join_path(java_folder, OWN_JAVA_MARKER, path);
    return write_whole_file(path, text, size);
}

bool has_downloading_marker(const wchar_t* java_folder) {
    wchar_t path[PATH_CAPACITY];
    join_path(java_folder, DOWNLOADING_MARKER, path);
    return is_existing_file(path);
}
