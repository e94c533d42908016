#include "common/adoptium_key.h"

#include <gtest/gtest.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/sha.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An MPI: the bit count, big-endian, then the value without leading zero bytes.
void append_mpi(Bytes* out, const uint8_t* value, size_t nbytes) {
    while (nbytes > 0 && *value == 0)
        value++, nbytes--;
    unsigned bits = nbytes == 0 ? 0 : static_cast<unsigned>(8 * (nbytes - 1));
    for (uint8_t top = nbytes ? value[0] : 0; top; top >>= 1)
        bits++;
    out->push_back(static_cast<uint8_t>(bits >> 8));
    out->push_back(static_cast<uint8_t>(bits));
    out->insert(out->end(), value, value + nbytes);
}

// The version 4 fingerprint: SHA-1 over 0x99, the two-byte length and the public-key packet
// body (version 4, creation time, algorithm 1 RSA, MPI n, MPI e).
std::string fingerprint(const uint8_t* modulus, size_t modulus_nbytes, const uint8_t* exponent,
                        size_t exponent_nbytes, uint32_t created) {
    Bytes body{4,
               static_cast<uint8_t>(created >> 24),
               static_cast<uint8_t>(created >> 16),
               static_cast<uint8_t>(created >> 8),
               static_cast<uint8_t>(created),
               1};
    append_mpi(&body, modulus, modulus_nbytes);
    append_mpi(&body, exponent, exponent_nbytes);
    Bytes hashed{0x99, static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
    hashed.insert(hashed.end(), body.begin(), body.end());
    uint8_t digest[SHA_DIGEST_LENGTH];
    SHA1(hashed.data(), hashed.size(), digest);
    std::string hex;
    for (uint8_t b : digest) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return hex;
}

TEST(AdoptiumKey, FingerprintOfTheEmbeddedModulus) {
    EXPECT_EQ(fingerprint(kAdoptiumKeyModulus, kAdoptiumKeyModulusNbytes, kAdoptiumKeyExponent,
                          sizeof kAdoptiumKeyExponent, kAdoptiumKeyCreationTime),
              kAdoptiumKeyFingerprint);
    // The computation sees every byte: one changed modulus byte changes the fingerprint.
    uint8_t changed[kAdoptiumKeyModulusNbytes];
    std::memcpy(changed, kAdoptiumKeyModulus, sizeof changed);
    changed[200] ^= 1;
    EXPECT_NE(fingerprint(changed, sizeof changed, kAdoptiumKeyExponent,
                          sizeof kAdoptiumKeyExponent, kAdoptiumKeyCreationTime),
              kAdoptiumKeyFingerprint);
}

TEST(AdoptiumKey, PemHoldsTheSameKey) {
    ASSERT_EQ(std::strlen(kAdoptiumKeyPem), kAdoptiumKeyPemNbytes);
    EXPECT_EQ(std::string(kAdoptiumKeyPem, 27), "-----BEGIN PUBLIC KEY-----\n");
    EXPECT_EQ(kAdoptiumKeyPem[kAdoptiumKeyPemNbytes - 1], '\n');

    BIO* bio = BIO_new_mem_buf(kAdoptiumKeyPem, static_cast<int>(kAdoptiumKeyPemNbytes));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(EVP_PKEY_get_base_id(key), EVP_PKEY_RSA);
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    ASSERT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n), 1);
    ASSERT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_E, &e), 1);
    uint8_t modulus[kAdoptiumKeyModulusNbytes];
    ASSERT_EQ(BN_bn2binpad(n, modulus, sizeof modulus), static_cast<int>(sizeof modulus));
    EXPECT_EQ(Bytes(modulus, modulus + sizeof modulus),
              Bytes(kAdoptiumKeyModulus, kAdoptiumKeyModulus + kAdoptiumKeyModulusNbytes));
    EXPECT_EQ(BN_get_word(e), 65537u);
    BN_free(n);
    BN_free(e);
    EVP_PKEY_free(key);
}

} // namespace
