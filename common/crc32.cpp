#include "common/crc32.h"

namespace {

// Slicing by eight: table k gives the CRC of a byte followed by k zero bytes,
// so eight input bytes fold into the CRC with eight lookups and no carry chain.
struct Crc32Tables {
    uint32_t t[8][256];
};

Crc32Tables make_tables() {
    Crc32Tables tables;
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i;
        for (int k = 0; k < 8; k++)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables.t[0][i] = c;
    }
    for (uint32_t i = 0; i < 256; i++) {
        for (int k = 1; k < 8; k++) {
            uint32_t prev = tables.t[k - 1][i];
            tables.t[k][i] = tables.t[0][prev & 0xFF] ^ (prev >> 8);
        }
    }
    return tables;
}

const Crc32Tables& tables() {
    static const Crc32Tables built = make_tables(); // once per process
    return built;
}

uint32_t load_le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t nbytes) {
    const Crc32Tables& tb = tables();
    uint32_t c = ~crc;
    while (nbytes >= 8) {
        uint32_t lo = load_le32(data) ^ c;
        uint32_t hi = load_le32(data + 4);
        c = tb.t[7][lo & 0xFF] ^ tb.t[6][(lo >> 8) & 0xFF] ^ tb.t[5][(lo >> 16) & 0xFF] ^
            tb.t[4][lo >> 24] ^ tb.t[3][hi & 0xFF] ^ tb.t[2][(hi >> 8) & 0xFF] ^
            tb.t[1][(hi >> 16) & 0xFF] ^ tb.t[0][hi >> 24];
        data += 8;
        nbytes -= 8;
    }
    while (nbytes-- > 0)
        c = tb.t[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
    return ~c;
}
