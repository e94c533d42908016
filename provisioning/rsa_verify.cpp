#include "provisioning/rsa_verify.h"

#include <windows.h>
#include <bcrypt.h>
#include <stdio.h>
#include <string.h>

#include "common/signature_reason.h"
#include "provisioning/digest.h"

namespace {

constexpr uint8_t PUBLIC_EXPONENT[] = {0x01, 0x00, 0x01}; // 65537
// RSAPUBLICBLOB: the blob header, then the exponent and the modulus, both
// most significant byte first.
constexpr size_t PUBLIC_BLOB_NBYTES =
    sizeof(BCRYPT_RSAKEY_BLOB) + sizeof PUBLIC_EXPONENT + RSA_MODULUS_NBYTES;
static_assert(PUBLIC_BLOB_NBYTES == 283, "the RSAPUBLICBLOB of a 2048-bit key is 283 bytes");

void build_public_blob(const uint8_t* modulus, uint8_t* blob) {
    BCRYPT_RSAKEY_BLOB header;
    memset(&header, 0, sizeof header);
    header.Magic = BCRYPT_RSAPUBLIC_MAGIC;
    header.BitLength = RSA_MODULUS_NBYTES * 8;
    header.cbPublicExp = sizeof PUBLIC_EXPONENT;
    header.cbModulus = RSA_MODULUS_NBYTES;
    memcpy(blob, &header, sizeof header);
    memcpy(blob + sizeof header, PUBLIC_EXPONENT, sizeof PUBLIC_EXPONENT);
    memcpy(blob + sizeof header + sizeof PUBLIC_EXPONENT, modulus, RSA_MODULUS_NBYTES);
}

} // namespace

bool rsa_signature_matches(const uint8_t* modulus, int hash_algorithm, const uint8_t* digest,
                           size_t digest_nbytes, const uint8_t* signature, char* reason,
                           size_t reason_capacity) {
    size_t algorithm_digest_nbytes = 0;
    const wchar_t* algorithm_name = digest_algorithm_name(hash_algorithm, &algorithm_digest_nbytes);
    if (!algorithm_name || digest_nbytes != algorithm_digest_nbytes) {
        snprintf(reason, reason_capacity, "%s", kReasonSignatureMismatch);
        return false;
    }

    uint8_t blob[PUBLIC_BLOB_NBYTES];
    build_public_blob(modulus, blob);
    BCRYPT_ALG_HANDLE provider = nullptr;
    BCRYPT_KEY_HANDLE key = nullptr;
    bool ok = BCryptOpenAlgorithmProvider(&provider, BCRYPT_RSA_ALGORITHM, nullptr, 0) == 0 &&
              BCryptImportKeyPair(provider, nullptr, BCRYPT_RSAPUBLIC_BLOB, &key, blob, sizeof blob,
                                  0) == 0;
    if (ok) {
        // The padding names the hash so that CNG checks the DigestInfo too.
        BCRYPT_PKCS1_PADDING_INFO padding = {algorithm_name};
        ok = BCryptVerifySignature(key, &padding, (PUCHAR)digest, (ULONG)digest_nbytes,
                                   (PUCHAR)signature, RSA_SIGNATURE_NBYTES, BCRYPT_PAD_PKCS1) == 0;
    }
    if (key) BCryptDestroyKey(key);
    if (provider) BCryptCloseAlgorithmProvider(provider, 0);
    if (!ok) snprintf(reason, reason_capacity, "%s", kReasonSignatureMismatch);
    return ok;
}
