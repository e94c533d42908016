#include "common/crc32.h"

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

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t nbytes) {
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
