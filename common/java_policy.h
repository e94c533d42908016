// What the values of the Java policy file (backup/updates/java_policy) mean,
// and how the Adoptium API is addressed from them. Reading the file is each
// launcher's own: Windows matches keys as exact bytes, macOS reads it with
// its settings reader (keys lower-cased, blanks trimmed).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <string_view>

#include "common/bounded_text.h"

// The policy's `api` when it names none.
constexpr char DEFAULT_ADOPTIUM_API[] = "https://api.adoptium.net/v3/";

// install_own: exactly "true" skips the search for a system Java.
bool policy_says_install_own(std::string_view install_own);

// track: exactly "latest" follows the newest feature release; anything else
// the newest long-term-support release.
bool track_follows_latest(std::string_view track);

// The key of the info/available_releases answer that names the newest
// feature release of the track.
const char* feature_release_key(std::string_view track);

// The API base as the queries are appended to it: a '/' is added when it has
// none, as long as the base then holds at most max_nbytes bytes. An empty
// base stays empty.
bool api_base_takes_slash(std::string_view base, size_t max_nbytes);
std::string api_base_with_slash(std::string_view base, size_t max_nbytes = SIZE_MAX);

// The two queries of Adoptium's API, appended to the base as
// api_base_with_slash gives it: the newest feature releases, then the JRE
// of `feature` for Adoptium's names of the system and processor.
void put_adoptium_releases_query(BoundedText* out, std::string_view api_base);
void put_adoptium_asset_query(BoundedText* out, std::string_view api_base, std::string_view feature,
                              std::string_view os, std::string_view arch);
// The same as std::string (java_policy_string.cpp).
std::string adoptium_releases_query(std::string_view api_base);
std::string adoptium_asset_query(std::string_view api_base, std::string_view feature,
                                 std::string_view os, std::string_view arch);
