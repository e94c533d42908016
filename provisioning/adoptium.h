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
