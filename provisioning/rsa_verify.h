// RSASSA-PKCS1-v1_5 verification (RFC 8017) by the system's CNG, for a
// 2048-bit key with the public exponent 65537 given as its modulus.
#pragma once
#include <stddef.h>
#include <stdint.h>

constexpr size_t RSA_MODULUS_NBYTES = 256;   // 2048 bits
constexpr size_t RSA_SIGNATURE_NBYTES = 256; // right-aligned, leading zero bytes added

// True when `signature` is a valid signature of `digest` (made with the
// OpenPGP hash algorithm `hash_algorithm`: 8, 9 or 10) under the key with
// `modulus` (most significant byte first). A key the system refuses to import
// and an unknown algorithm count as not matching. When it does not match,
// `reason` (of `reason_capacity` bytes) holds kReasonSignatureMismatch.
bool rsa_signature_matches(const uint8_t* modulus, int hash_algorithm, const uint8_t* digest,
                           size_t digest_nbytes, const uint8_t* signature, char* reason,
                           size_t reason_capacity);
