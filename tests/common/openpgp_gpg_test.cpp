// Signatures made by GnuPG and by libcrypto with throwaway keys, read by the signature reader and
// checked with libcrypto's RSA verification over the digest input that the reader gives.
#include "common/openpgp_signature.h"

#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

const uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

class GpgSignatures : public ::testing::Test {
  protected:
    static std::string dir_;
    static EVP_PKEY* rsa_key_;

    static int gpg(const std::string& arguments) {
        std::string command = "GNUPGHOME=" + dir_ + "/home gpg --batch --quiet --no-tty " +
                              "--pinentry-mode loopback --passphrase '' " + arguments + " 2>>" +
                              dir_ + "/gpg.log";
        return std::system(command.c_str());
    }

    static void SetUpTestSuite() {
        char pattern[] = "/tmp/openpgp_gpg_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_EQ(std::system(("mkdir -m 700 " + dir_ + "/home").c_str()), 0);
        ASSERT_EQ(gpg("--quick-gen-key 'Test RSA <rsa@example.test>' rsa2048 sign never"), 0);
        ASSERT_EQ(gpg("--quick-gen-key 'Test EdDSA <ed@example.test>' ed25519 sign never"), 0);

        // The document: text lines and every byte value.
        std::string document;
        for (int i = 0; i < 3000; i++)
            document += "line " + std::to_string(i) + "\r\n";
        for (int i = 0; i < 100000; i++)
            document += static_cast<char>((i * 7919) >> 3);
        write_file(dir_ + "/document", document);

        ASSERT_EQ(gpg("--export rsa@example.test > " + dir_ + "/rsa.pub"), 0);
        rsa_key_ = public_key_from_packet(read_file(dir_ + "/rsa.pub"));
        ASSERT_NE(rsa_key_, nullptr);
    }

    static void TearDownTestSuite() {
        EVP_PKEY_free(rsa_key_);
        std::system(("GNUPGHOME=" + dir_ + "/home gpgconf --kill all").c_str());
        std::system(("rm -rf " + dir_).c_str());
    }

    // The RSA key of the first packet of an exported key: an old-format public-key packet with
    // a two-byte length, version 4, creation time, algorithm 1, MPI n, MPI e.
    static EVP_PKEY* public_key_from_packet(const std::string& exported) {
        const uint8_t* p = bytes_of(exported);
        if (exported.size() < 12 || p[0] != 0x99 || p[3] != 4 || p[8] != 1) return nullptr;
        size_t pos = 9;
        BIGNUM* values[2] = {};
        for (BIGNUM*& value : values) {
            size_t nbytes = ((p[pos] << 8 | p[pos + 1]) + 7) / 8;
            value = BN_bin2bn(p + pos + 2, static_cast<int>(nbytes), nullptr);
            pos += 2 + nbytes;
        }
        OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, values[0]);
        OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, values[1]);
        OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
        EVP_PKEY* key = nullptr;
        if (EVP_PKEY_fromdata_init(context) != 1 ||
            EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) != 1)
            key = nullptr;
        EVP_PKEY_CTX_free(context);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(build);
        BN_free(values[0]);
        BN_free(values[1]);
        return key;
    }

    // The digest over document, hashed part and trailer, and whether the signature value
    // verifies over it with the test key (RSASSA-PKCS1-v1_5).
    static bool rsa_verifies(const std::string& document, const SignatureCheck& check,
                             Bytes* digest) {
        const EVP_MD* md = EVP_get_digestbyname(check.hash_name);
        EXPECT_NE(md, nullptr);
        if (!md) return false;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        digest->assign(EVP_MAX_MD_SIZE, 0);
        unsigned digest_nbytes = 0;
        EVP_DigestInit_ex(context, md, nullptr);
        EVP_DigestUpdate(context, document.data(), document.size());
        EVP_DigestUpdate(context, check.hashed_part, check.hashed_part_nbytes);
        EVP_DigestUpdate(context, check.hash_trailer, sizeof check.hash_trailer);
        EVP_DigestFinal_ex(context, digest->data(), &digest_nbytes);
        digest->resize(digest_nbytes);

        EVP_MD_CTX_reset(context);
        bool good =
            EVP_DigestVerifyInit(context, nullptr, md, nullptr, rsa_key_) == 1 &&
            EVP_DigestVerifyUpdate(context, document.data(), document.size()) == 1 &&
            EVP_DigestVerifyUpdate(context, check.hashed_part, check.hashed_part_nbytes) == 1 &&
            EVP_DigestVerifyUpdate(context, check.hash_trailer, sizeof check.hash_trailer) == 1 &&
            EVP_DigestVerifyFinal(context, check.signature, kSignatureValueNbytes) == 1;
        EVP_MD_CTX_free(context);
        return good;
    }
};

std::string GpgSignatures::dir_;
EVP_PKEY* GpgSignatures::rsa_key_ = nullptr;

struct GpgCase {
    const char* name;
    const char* options; // for gpg --detach-sign
    bool crlf;           // armor with CR LF line ends
    SignatureReason expected;
};

const GpgCase kCases[] = {
    {"SHA-256", "-u rsa@example.test --digest-algo SHA256", false, {}},
    {"SHA-384", "-u rsa@example.test --digest-algo SHA384", false, {}},
    {"SHA-512", "-u rsa@example.test --digest-algo SHA512", false, {}},
    {"armored", "-u rsa@example.test --digest-algo SHA256 --armor", false, {}},
    {"armored, comment and version headers",
     "-u rsa@example.test --digest-algo SHA512 --armor --comment 'made in a test' --emit-version",
     false,
     {}},
    {"armored, CR LF line ends", "-u rsa@example.test --digest-algo SHA384 --armor", true, {}},
    {"with an expiry",
     "-u rsa@example.test --digest-algo SHA256 --default-sig-expire 1d",
     false,
     {}},
    {"armored with an expiry",
     "-u rsa@example.test --digest-algo SHA256 --default-sig-expire 2d --armor",
     true,
     {}},
    {"SHA-1",
     "-u rsa@example.test --digest-algo SHA1",
     false,
     {SignatureRefusal::weak_hash, 0, 0, 0, 2}},
    {"SHA-224",
     "-u rsa@example.test --digest-algo SHA224 --armor",
     false,
     {SignatureRefusal::weak_hash, 0, 0, 0, 11}},
    {"text mode",
     "-u rsa@example.test --digest-algo SHA256 --textmode",
     false,
     {SignatureRefusal::not_v4_rsa_binary, 4, 0x01, 1}},
    {"EdDSA key",
     "-u ed@example.test --digest-algo SHA256",
     false,
     {SignatureRefusal::not_v4_rsa_binary, 4, 0x00, 22}},
};

TEST_F(GpgSignatures, ReaderAgreesWithGnuPGAndOpenSSL) {
    const std::string document = read_file(dir_ + "/document");
    ASSERT_GT(document.size(), 100000u);
    std::string changed = document;
    changed[12345] ^= 0x01;
    const uint64_t now = static_cast<uint64_t>(std::time(nullptr));

    int index = 0;
    for (const GpgCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string sig = dir_ + "/sig" + std::to_string(index++);
        ASSERT_EQ(gpg(std::string("--detach-sign ") + c.options + " -o " + sig + " " + dir_ +
                      "/document"),
                  0);
        ASSERT_EQ(gpg("--verify " + sig + " " + dir_ + "/document"), 0) << "gnupg refuses";
        std::string file = read_file(sig);
        bool armored = file.compare(0, 5, "-----") == 0;
        if (c.crlf) {
            std::string crlf;
            for (char ch : file)
                crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
            file = crlf;
        }
        // What gpg itself decodes, to compare the unwrapped packet with.
        std::string packet = file;
        if (armored) {
            ASSERT_EQ(gpg("--dearmor < " + sig + " > " + sig + ".bin"), 0);
            packet = read_file(sig + ".bin");
        }

        for (ArmorRules rules : {ArmorRules::byte_search, ArmorRules::line_rules}) {
            SCOPED_TRACE(rules == ArmorRules::byte_search ? "byte search" : "line rules");
            auto out = std::make_unique<SignatureFile>();
            SignatureReason reason;
            bool accepted =
                read_signature_file(bytes_of(file), file.size(), rules, now, out.get(), &reason);
            EXPECT_EQ(std::string(out->packet, out->packet + out->packet_nbytes), packet);
            EXPECT_EQ(reason.refusal, c.expected.refusal);
            EXPECT_EQ(reason.version, c.expected.version);
            EXPECT_EQ(reason.signature_type, c.expected.signature_type);
            EXPECT_EQ(reason.key_algorithm, c.expected.key_algorithm);
            EXPECT_EQ(reason.hash_algorithm, c.expected.hash_algorithm);
            if (!accepted) continue;

            const SignatureCheck& check = out->check;
            Bytes digest;
            EXPECT_TRUE(rsa_verifies(document, check, &digest));
            ASSERT_EQ(digest.size(), check.digest_nbytes);
            EXPECT_EQ(digest[0], check.hash_left16[0]);
            EXPECT_EQ(digest[1], check.hash_left16[1]);
            EXPECT_FALSE(rsa_verifies(changed, check, &digest));

            EXPECT_NE(check.creation_time, 0u);
            if (check.expiration_time != 0) {
                // Expired from exactly creation plus expiration on, though the digest matches.
                const uint64_t end = uint64_t{check.creation_time} + check.expiration_time;
                EXPECT_GT(end, now);
                SignatureReason at_end;
                EXPECT_FALSE(read_signature_file(bytes_of(file), file.size(), rules, end, out.get(),
                                                 &at_end));
                EXPECT_EQ(at_end.refusal, SignatureRefusal::expired);
                EXPECT_TRUE(read_signature_file(bytes_of(file), file.size(), rules, end - 1,
                                                out.get(), &at_end));
            }
        }
    }
}

TEST_F(GpgSignatures, ExpiryIsReadFromTheHashedArea) {
    const std::string sig = dir_ + "/expiring";
    ASSERT_EQ(gpg("--detach-sign -u rsa@example.test --default-sig-expire 1d -o " + sig + " " +
                  dir_ + "/document"),
              0);
    std::string file = read_file(sig);
    auto out = std::make_unique<SignatureFile>();
    SignatureReason reason;
    ASSERT_TRUE(read_signature_file(bytes_of(file), file.size(), ArmorRules::byte_search,
                                    static_cast<uint64_t>(std::time(nullptr)), out.get(), &reason));
    EXPECT_EQ(out->check.expiration_time, 86400u);
    EXPECT_LE(out->check.creation_time, static_cast<uint64_t>(std::time(nullptr)));
}

// A version 4 signature packet over document, signed with key: SHA-256, a creation time, the
// value as an MPI of its exact bit length.
struct HandSigned {
    std::string packet;
    Bytes value; // 256 bytes as libcrypto made it
    unsigned bits;
};

HandSigned sign_by_hand(EVP_PKEY* key, const std::string& document, uint32_t created) {
    Bytes body{4, 0x00, 1, 8, 0, 6, 5, 2};
    for (int shift = 24; shift >= 0; shift -= 8)
        body.push_back(uint8_t(created >> shift));
    const uint32_t hashed_end = static_cast<uint32_t>(body.size());
    Bytes trailer{0x04, 0xFF, 0, 0, 0, uint8_t(hashed_end)};

    HandSigned out;
    out.value.assign(256, 0);
    size_t value_nbytes = out.value.size();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key);
    EVP_DigestSignUpdate(context, document.data(), document.size());
    EVP_DigestSignUpdate(context, body.data(), body.size());
    EVP_DigestSignUpdate(context, trailer.data(), trailer.size());
    EVP_DigestSignFinal(context, out.value.data(), &value_nbytes);
    EVP_MD_CTX_free(context);

    size_t skip = 0;
    while (skip < out.value.size() && out.value[skip] == 0)
        skip++;
    out.bits = static_cast<unsigned>(8 * (out.value.size() - skip));
    for (uint8_t top = 0x80; skip < out.value.size() && !(out.value[skip] & top); top >>= 1)
        out.bits--;
    body.insert(body.end(), {0, 0, 0x12, 0x34, uint8_t(out.bits >> 8), uint8_t(out.bits)});
    body.insert(body.end(), out.value.begin() + static_cast<long>(skip), out.value.end());
    const size_t n = body.size(); // two length bytes: from 192 to 8383
    out.packet = {char(0xC2), char((n - 192) / 256 + 192), char((n - 192) % 256)};
    out.packet.append(body.begin(), body.end());
    return out;
}

TEST(HandSignedPackets, ShortSignatureValuesAreRightAligned) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    ASSERT_NE(key, nullptr);
    const std::string document = "the archive";
    // Signature values are spread evenly below the modulus: search creation times for one of
    // 2047 bits and one of exactly 2040 bits (one zero byte in front).
    for (unsigned wanted : {2047u, 2040u}) {
        SCOPED_TRACE(wanted);
        HandSigned made;
        for (uint32_t created = 1; created < 20000; created++) {
            made = sign_by_hand(key, document, created);
            if (made.bits == wanted) break;
        }
        ASSERT_EQ(made.bits, wanted);
        ASSERT_EQ(made.packet.size(), 3 + 12 + 6 + (wanted + 7) / 8);
        SignatureCheck check;
        SignatureReason reason;
        ASSERT_TRUE(
            read_signature_packet(bytes_of(made.packet), made.packet.size(), 0, &check, &reason));
        EXPECT_EQ(Bytes(check.signature, check.signature + 256), made.value);

        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key);
        EVP_DigestVerifyUpdate(context, document.data(), document.size());
        EVP_DigestVerifyUpdate(context, check.hashed_part, check.hashed_part_nbytes);
        EVP_DigestVerifyUpdate(context, check.hash_trailer, sizeof check.hash_trailer);
        EXPECT_EQ(EVP_DigestVerifyFinal(context, check.signature, 256), 1);
        EVP_MD_CTX_free(context);
    }
    EVP_PKEY_free(key);
}

} // namespace
