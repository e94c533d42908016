#include "provisioning/digest.h"

#include <windows.h>
#include <bcrypt.h>
#include <stdio.h>

#include "common/openpgp_signature.h"

namespace {

// BCryptHashData takes a ULONG; pieces keep each call small.
constexpr size_t HASH_PIECE_NBYTES = 1048576;

} // namespace

const wchar_t* digest_algorithm_name(int hash_algorithm, size_t* digest_nbytes) {
    const OpenPgpHash* hash = find_openpgp_hash(hash_algorithm);
    *digest_nbytes = hash ? hash->digest_nbytes : 0;
    return hash ? hash->cng_name : nullptr;
}

bool compute_digest(int hash_algorithm, const ByteRange* ranges, size_t range_count,
                    uint8_t* digest, size_t* digest_nbytes, char* reason, size_t reason_capacity) {
    *digest_nbytes = 0;
    size_t nbytes = 0;
    const wchar_t* name = digest_algorithm_name(hash_algorithm, &nbytes);
    if (!name) {
        snprintf(reason, reason_capacity, "%s", DIGEST_FAILURE_REASON);
        return false;
    }
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    bool ok = BCryptOpenAlgorithmProvider(&provider, name, nullptr, 0) == 0 &&
              BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0) == 0;
    for (size_t i = 0; ok && i < range_count; i++) {
        const uint8_t* next = ranges[i].bytes;
        size_t left = ranges[i].nbytes;
        while (ok && left > 0) {
            size_t piece = left < HASH_PIECE_NBYTES ? left : HASH_PIECE_NBYTES;
            ok = BCryptHashData(hash, (PUCHAR)next, (ULONG)piece, 0) == 0;
            next += piece;
            left -= piece;
        }
    }
    ok = ok && BCryptFinishHash(hash, digest, (ULONG)nbytes, 0) == 0;
    if (hash) BCryptDestroyHash(hash);
    if (provider) BCryptCloseAlgorithmProvider(provider, 0);
    if (ok)
        *digest_nbytes = nbytes;
    else
        snprintf(reason, reason_capacity, "%s", DIGEST_FAILURE_REASON);
    return ok;
}
