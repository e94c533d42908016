#include "provisioning/digest.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

std::string hex(const uint8_t* bytes, size_t nbytes) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < nbytes; i++) {
        snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
    }
    return text;
}

ByteRange text_range(const char* text) {
    return {(const uint8_t*)text, strlen(text)};
}

struct DigestCase {
    int algorithm;
    std::vector<const char*> pieces;
    const char* expected; // FIPS 180-4 example values
};

TEST(Digest, KnownValuesWhateverTheRangesAre) {
    const DigestCase cases[] = {
        {8, {"abc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {8, {"a", "", "bc"}, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {8, {}, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {9,
         {"ab", "c"},
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072"
         "ba1e7cc2358baeca1"
         "34c825a7"},
        {10,
         {"abc"},
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992"
         "a274fc1a836ba3c23"
         "a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const DigestCase& c : cases) {
        std::vector<ByteRange> ranges;
        for (const char* piece : c.pieces)
            ranges.push_back(text_range(piece));
        uint8_t digest[DIGEST_MAX_NBYTES];
        size_t nbytes = 0;
        char reason[300] = "";
        ASSERT_TRUE(compute_digest(c.algorithm, ranges.data(), ranges.size(), digest, &nbytes,
                                   reason, sizeof reason))
            << c.algorithm;
        EXPECT_EQ(hex(digest, nbytes), c.expected) << c.algorithm;
        EXPECT_STREQ(reason, "");
    }
}

TEST(Digest, OnlyTheThreeSha2AlgorithmsAreKnown) {
    // SHA-1, RIPEMD-160, SHA-224 and numbers OpenPGP does not assign.
    for (int algorithm : {0, 1, 2, 3, 7, 11, 12, 255}) {
        ByteRange range = text_range("abc");
        uint8_t digest[DIGEST_MAX_NBYTES];
        size_t nbytes = 99;
        char reason[300] = "";
        EXPECT_FALSE(compute_digest(algorithm, &range, 1, digest, &nbytes, reason, sizeof reason))
            << algorithm;
        EXPECT_EQ(nbytes, 0u);
        EXPECT_STREQ(reason, "Windows could not hash the archive");
    }
}

} // namespace
