// Reading one detached OpenPGP signature packet (RFC 4880, sections 4.2 and 5.2.3) far enough to
// verify it: only a version 4 RSA signature of a binary document with SHA-256, SHA-384 or
// SHA-512 is accepted. Hashing and the RSA step are the caller's, with the system's
// cryptography; this gives them everything they need.
#pragma once

#include "common/armor.h"
#include "common/signature_reason.h"

#include <cstddef>
#include <cstdint>

// The signature value is an MPI right-aligned in the size of a 2048-bit modulus.
constexpr size_t kSignatureValueNbytes = 256;

// The hash algorithms a signature may use (RFC 4880, section 9.4).
struct OpenPgpHash {
    int number;              // OpenPGP's algorithm number
    const char* name;        // as OpenSSL's dgst names it
    const wchar_t* cng_name; // as Windows CNG names it
    size_t digest_nbytes;
};

// The entry of `number`; null for any hash this reader refuses.
const OpenPgpHash* find_openpgp_hash(int number);

struct SignatureCheck {
    int hash_algorithm = 0;     // OpenPGP number: 8, 9 or 10
    const char* hash_name = ""; // "sha256", "sha384" or "sha512"
    size_t digest_nbytes = 0;   // 32, 48 or 64
    // The digest is taken over the document, then hashed_part, then hash_trailer. Together the
    // last two are what follows the document in the hash.
    const uint8_t* hashed_part = nullptr; // packet body up to the end of the hashed area; points
                                          // into the packet that was read
    size_t hashed_part_nbytes = 0;
    uint8_t hash_trailer[6] = {};                  // 0x04, 0xFF, hashed_part_nbytes big-endian
    uint8_t signature[kSignatureValueNbytes] = {}; // leading zero bytes added
    uint8_t hash_left16[2] = {};                   // quick-check bytes, not compared
    uint32_t creation_time = 0;                    // 0 when the packet names none
    uint32_t expiration_time = 0;                  // seconds after creation; 0: never expires
};

// Reads the packet at the start of data (bytes after it are ignored). now is the current time in
// seconds since 1970 (UTC). On failure returns false and sets reason.
bool read_signature_packet(const uint8_t* data, size_t data_nbytes, uint64_t now,
                           SignatureCheck* check, SignatureReason* reason);

// A signature file unwrapped and read. Large: allocate it on the heap or statically.
struct SignatureFile {
    uint8_t packet[kSignaturePacketMaxBytes];
    size_t packet_nbytes = 0;
    SignatureCheck check; // its hashed_part points into packet
};

// unwrap_signature_file, then read_signature_packet.
bool read_signature_file(const uint8_t* file, size_t file_nbytes, ArmorRules rules, uint64_t now,
                         SignatureFile* out, SignatureReason* reason);
