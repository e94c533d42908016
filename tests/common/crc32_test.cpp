#include "common/crc32.h"
#include "common/crc32_paths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// One bit at a time, straight from the definition.
uint32_t crc32_bitwise(uint32_t crc, const uint8_t* data, size_t nbytes) {
    uint32_t c = ~crc;
    for (size_t i = 0; i < nbytes; i++) {
        c ^= data[i];
        for (int bit = 0; bit < 8; bit++)
            c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    return ~c;
}

typedef uint32_t (*CrcPath)(uint32_t, const uint8_t*, size_t);

struct Path {
    const char* name;
    CrcPath update;
};

// Every path this build and this CPU can run; crc32_update itself included.
std::vector<Path> runnable_paths() {
    std::vector<Path> paths = {{"tables", crc32_update_tables}, {"chosen", crc32_update}};
#if CRC32_HAS_CLMUL
    if (crc32_clmul_usable()) paths.push_back({"clmul", crc32_update_clmul});
#endif
    return paths;
}

std::vector<uint8_t> noise(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; i++) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = uint8_t(seed >> 16);
    }
    return bytes;
}

TEST(Crc32, KnownCheckValues) {
    struct Case {
        const char* text;
        uint32_t crc;
    } cases[] = {
        {"", 0},
        {"a", 0xE8B7BE43},
        {"123456789", 0xCBF43926},
        {"The quick brown fox jumps over the lazy dog", 0x414FA339},
        // 64 bytes and more reach the folding.
        {"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef", 0xA77CAC63},
    };
    for (const Path& path : runnable_paths())
        for (const Case& c : cases)
            EXPECT_EQ(path.update(0, reinterpret_cast<const uint8_t*>(c.text), std::strlen(c.text)),
                      c.crc)
                << path.name << " on \"" << c.text << "\"";
}

TEST(Crc32, EveryShortLengthAndAlignmentMatchesTheBitwiseReference) {
    std::vector<uint8_t> bytes = noise(300 + 64, 7);
    const size_t alignments[] = {0, 1, 3, 4, 7, 8, 15, 16, 33};
    const uint32_t starts[] = {0, 0xCBF43926, 0xFFFFFFFF};
    for (const Path& path : runnable_paths())
        for (size_t align : alignments)
            for (size_t n = 0; n <= 300; n++)
                for (uint32_t start : starts)
                    ASSERT_EQ(path.update(start, bytes.data() + align, n),
                              crc32_bitwise(start, bytes.data() + align, n))
                        << path.name << ": " << n << " bytes at offset " << align << " from "
                        << start;
}

TEST(Crc32, MegabytesMatchTheBitwiseReference) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"noise", noise((3u << 20) + 77, 11)},
        {"zeros", std::vector<uint8_t>((1u << 20) + 5, 0)},
        {"ones", std::vector<uint8_t>((1u << 20) + 63, 0xFF)},
    };
    for (const Case& c : cases) {
        uint32_t expected = crc32_bitwise(0, c.bytes.data() + 1, c.bytes.size() - 1);
        for (const Path& path : runnable_paths())
            EXPECT_EQ(path.update(0, c.bytes.data() + 1, c.bytes.size() - 1), expected)
                << path.name << " on " << c.name;
    }
}

TEST(Crc32, ContinuingInPiecesGivesTheCrcOfTheWhole) {
    std::vector<uint8_t> bytes = noise(5000, 3);
    uint32_t whole = crc32_bitwise(0, bytes.data(), bytes.size());
    const size_t cuts[] = {0, 1, 63, 64, 65, 200, 4095, 4999, 5000};
    for (const Path& path : runnable_paths())
        for (size_t cut : cuts) {
            uint32_t first = path.update(0, bytes.data(), cut);
            EXPECT_EQ(path.update(first, bytes.data() + cut, bytes.size() - cut), whole)
                << path.name << " cut at " << cut;
        }
}

// crc32_of as the zip reader calls it: the check value, and a CRC continued
// across pieces of every alignment.
TEST(Crc32, MatchesTheCheckValueAndChainsAcrossPieces) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32_of(check, 9), 0xCBF43926u);
    EXPECT_EQ(crc32_of(check, 0), 0u);
    std::vector<uint8_t> data = noise(10007, 3);
    uint32_t ref = crc32_bitwise(0, data.data(), data.size());
    EXPECT_EQ(crc32_of(data.data(), data.size()), ref);
    for (size_t split : {size_t(1), size_t(7), size_t(13), size_t(5000)}) {
        uint32_t c = crc32_update(0, data.data(), split);
        c = crc32_update(c, data.data() + split, data.size() - split);
        EXPECT_EQ(c, ref) << split;
    }
}

#if CRC32_HAS_CLMUL
// x^k mod P by long division in the usual bit order (x^32 the top bit of P),
// then reversed into the reflected order the folding uses.
uint32_t x_power_mod_p_reflected(unsigned k) {
    const uint64_t p = 0x104C11DB7;
    uint64_t r = 1;
    for (unsigned i = 0; i < k; i++) {
        r <<= 1;
        if (r & (uint64_t(1) << 32)) r ^= p;
    }
    uint32_t reflected = 0;
    for (int bit = 0; bit < 32; bit++)
        if (r & (uint64_t(1) << bit)) reflected |= uint32_t(1) << (31 - bit);
    return reflected;
}

TEST(Crc32, FoldingConstantsAreThePowersOfXTheyStandFor) {
    // A step of s bits: s + 64 - 33 for a register's first lane, s - 33 for
    // its second; s = 512 for the four registers, 128 for one.
    const unsigned exponents[kCrc32FoldConstantCount] = {512 + 64 - 33, 512 - 33, 128 + 64 - 33,
                                                         128 - 33};
    for (size_t i = 0; i < kCrc32FoldConstantCount; i++)
        EXPECT_EQ(kCrc32FoldConstants[i], x_power_mod_p_reflected(exponents[i]))
            << "constant " << i << " for x^" << exponents[i];
}

TEST(Crc32, ThisX86CpuRunsTheFolding) {
    // Every x86-64 machine the tests run on has PCLMULQDQ; without it the
    // folding above would go untested.
    EXPECT_TRUE(crc32_clmul_usable());
}
#endif

} // namespace
