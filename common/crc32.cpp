#include "common/crc32.h"

#include "common/crc32_paths.h"

#if CRC32_HAS_CLMUL
#include <cpuid.h>
#include <emmintrin.h>
#include <wmmintrin.h>
#endif

namespace {

// Slicing by sixteen: table k gives the CRC of a byte followed by k zero
// bytes, so sixteen input bytes fold into the CRC with sixteen independent
// lookups and one step of the carry chain. Built by the compiler.
constexpr unsigned kSlices = 16;

struct Crc32Tables {
    uint32_t t[kSlices][256];
};

constexpr Crc32Tables make_tables() {
    Crc32Tables tables = {};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables.t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; i++) {
        for (unsigned k = 1; k < kSlices; k++) {
            uint32_t prev = tables.t[k - 1][i];
            tables.t[k][i] = tables.t[0][prev & 0xFF] ^ (prev >> 8);
        }
    }
    return tables;
}

constexpr Crc32Tables kTables = make_tables();

inline uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

uint32_t crc32_update_tables(uint32_t crc, const uint8_t* data, size_t nbytes) {
    const auto& t = kTables.t;
    uint32_t c = ~crc;
    while (nbytes >= 16) {
        const uint32_t a = load_le32(data) ^ c;
        const uint32_t b = load_le32(data + 4);
        const uint32_t d = load_le32(data + 8);
        const uint32_t e = load_le32(data + 12);
        c = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][a >> 24] ^
            t[11][b & 0xFF] ^ t[10][(b >> 8) & 0xFF] ^ t[9][(b >> 16) & 0xFF] ^ t[8][b >> 24] ^
            t[7][d & 0xFF] ^ t[6][(d >> 8) & 0xFF] ^ t[5][(d >> 16) & 0xFF] ^ t[4][d >> 24] ^
            t[3][e & 0xFF] ^ t[2][(e >> 8) & 0xFF] ^ t[1][(e >> 16) & 0xFF] ^ t[0][e >> 24];
        data += 16;
        nbytes -= 16;
    }
    while (nbytes-- > 0)
        c = t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    return ~c;
}

#if CRC32_HAS_CLMUL

// Folding notes. The message is a polynomial whose highest power is bit 0 of
// the first byte, and the CRC without its complements is M·x^32 mod P. So 16
// bytes loaded into a register are a polynomial X of degree below 128, its low
// lane H (the first 8 bytes) the high half: X = H·x^64 + L. Followed by d more
// bits, X counts as X·x^d; moved s bits on, to be added to the block there, it
// becomes X·x^s = H·x^(s+64) + L·x^s, and any polynomial of the same residue
// mod P will do. Two quirks of the reflected order: a 32-bit constant c in a
// lane's low half stands for x^32·c, and the 128-bit carry-less product of two
// lanes reads as A·B·x. A lane times the constant for x^k thus gives the lane
// times x^(k+33), so k = s + 64 - 33 for H and s - 33 for L:
//   s = 512 (four registers, 64 bytes a step): k = 543 and 479;
//   s = 128 (one register, 16 bytes a step):   k = 159 and 95.
// x^k mod P comes from x^0 (0x80000000 here) times x, k times, a step being
// the table's bit step: c = (c & 1) ? (c >> 1) ^ 0xEDB88320 : c >> 1.
const uint32_t kCrc32FoldConstants[kCrc32FoldConstantCount] = {0x8F352D95, 0x1D9513D7, 0xAE689191,
                                                               0xCCAA009E};

namespace {

// Below this the set-up costs more than the tables take.
constexpr size_t kClmulMinBytes = 64;

__attribute__((target("pclmul"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    __m128i h = _mm_clmulepi64_si128(x, k, 0x00);
    __m128i l = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(h, l), next);
}

__attribute__((target("pclmul"))) inline __m128i load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// CPUID leaf 1 itself: __builtin_cpu_supports would link the compiler's
// whole CPU model table into each program, some kilobytes.
bool clmul_usable_now() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) && (ecx & bit_PCLMUL) != 0;
}

// Zero (the tables alone) for anything that asks before it is set.
const bool kClmulUsable = clmul_usable_now();

} // namespace

bool crc32_clmul_usable() {
    return kClmulUsable;
}

__attribute__((target("pclmul"))) uint32_t crc32_update_clmul(uint32_t crc, const uint8_t* data,
                                                              size_t nbytes) {
    if (nbytes < kClmulMinBytes) return crc32_update_tables(crc, data, nbytes);
    const __m128i k512 = _mm_set_epi64x(kCrc32FoldConstants[1], kCrc32FoldConstants[0]);
    const __m128i k128 = _mm_set_epi64x(kCrc32FoldConstants[3], kCrc32FoldConstants[2]);
    // The running CRC, without its complement, added to the first 32 bits
    // carries it through as the tables would.
    __m128i x0 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(int(~crc)));
    __m128i x1 = load(data + 16), x2 = load(data + 32), x3 = load(data + 48);
    data += 64;
    nbytes -= 64;
    while (nbytes >= 64) {
        x0 = fold(x0, k512, load(data));
        x1 = fold(x1, k512, load(data + 16));
        x2 = fold(x2, k512, load(data + 32));
        x3 = fold(x3, k512, load(data + 48));
        data += 64;
        nbytes -= 64;
    }
    x1 = fold(x0, k128, x1);
    x2 = fold(x1, k128, x2);
    x3 = fold(x2, k128, x3);
    while (nbytes >= 16) {
        x3 = fold(x3, k128, load(data));
        data += 16;
        nbytes -= 16;
    }
    // The register has the residue of all the bytes so far, so the tables'
    // CRC of its 16 bytes from a zero start is theirs; the rest follows.
    alignas(16) uint8_t residue[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(residue), x3);
    uint32_t c = ~crc32_update_tables(~0u, residue, sizeof residue);
    return crc32_update_tables(~c, data, nbytes);
}

#endif

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t nbytes) {
#if CRC32_HAS_CLMUL
    if (kClmulUsable) return crc32_update_clmul(crc, data, nbytes);
#endif
    return crc32_update_tables(crc, data, nbytes);
}
