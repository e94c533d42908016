// SHA-256, SHA-384 and SHA-512 digests by the system's CNG, over a list of
// byte ranges hashed in order (an archive, then the parts of a signature
// packet that the signature covers).
#pragma once
#include <stddef.h>
#include <stdint.h>

struct ByteRange {
    const uint8_t* bytes;
    size_t nbytes;
};

constexpr size_t DIGEST_MAX_NBYTES = 64; // SHA-512

// The refusal reason when the system's hashing fails.
constexpr char DIGEST_FAILURE_REASON[] = "Windows could not hash the archive";

// The CNG algorithm name and digest size of an OpenPGP hash algorithm number
// (8 SHA-256, 9 SHA-384, 10 SHA-512); null for any other number.
const wchar_t* digest_algorithm_name(int hash_algorithm, size_t* digest_nbytes);

// Hashes the ranges in order into `digest` (DIGEST_MAX_NBYTES bytes) and sets
// `*digest_nbytes`. False when the number is not one of the three or when the
// system's hashing fails; `reason` (of `reason_capacity` bytes) then holds
// DIGEST_FAILURE_REASON.
bool compute_digest(int hash_algorithm, const ByteRange* ranges, size_t range_count,
                    uint8_t* digest, size_t* digest_nbytes, char* reason, size_t reason_capacity);
