// What Adoptium's release service names for one JRE archive. All fields are
// UTF-8 as they stand in the answer, NUL-terminated, cut to their capacity.
#pragma once

struct ReleaseAsset {
    char feature[16];          // the feature release, e.g. "25"
    char track[16];            // the policy's track
    char link[2048];           // the archive's download address
    char checksum[80];         // its SHA-256, lower-case hexadecimal
    char name[260];            // the archive's file name
    char size[24];             // its size in bytes, decimal digits; empty when not named
    char signature_link[2048]; // the detached signature's address
    char release_name[128];    // e.g. "jdk-25.0.1+8"
};

#include <stddef.h>

// Asks Adoptium's API below `api` (a base address ending in '/', as
// policy_api_base gives it) for the newest release of `track` ("latest"
// follows feature releases, anything else long-term-support ones) and for its
// Windows x64 JRE package. Returns false after the failure has been reported.
bool lookup_latest_release(const char* api, const char* track, ReleaseAsset* asset);

// The two answers read without the network.

// The feature number the info/available_releases answer names for `track`
// (`feature` of 16 bytes); false when it names none.
bool read_feature_release(const char* answer, size_t answer_nbytes, const char* track,
                          char* feature);

enum class AssetAnswer { complete, no_package, incomplete };

// Fills link, checksum (lower-cased), name, size, signature_link and
// release_name of `asset` from an assets/latest answer and says whether it
// can be used.
AssetAnswer read_release_asset(const char* answer, size_t answer_nbytes, ReleaseAsset* asset);
