#include "common/inflate.h"

#include <cstring>

// Format notes and how the tables keep the one-bit-at-a-time results:
// - A symbol is looked up with the next kTableBits bits; longer codes go on
//   through a subtable. Slots that no code reaches are marked bad.
// - Decoding bit by bit reads all 15 bits before it gives up on a bad
//   sequence, so a bad slot means -10 only when 15 bits of real input are
//   left, and -1 otherwise.
// - Near the end of the input the bit buffer is padded with zero bytes; any
//   field that takes a padding bit gives -1, checked before the field is used.
// - While at least 8 input bytes and kFastOutMargin bytes of room are left,
//   one refill covers a whole length/distance pair and no bound can be hit,
//   so the fast loop skips those checks.

namespace {

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLitlenSymbols = 288; // 286 usable; the fixed code defines two more
constexpr unsigned kDistSymbols = 30;    // also the most a dynamic block may declare
constexpr unsigned kCodelenSymbols = 19;
constexpr unsigned kMaxDynamicLitlen = 286;

constexpr unsigned kLitlenTableBits = 11;
constexpr unsigned kDistTableBits = 8;
constexpr unsigned kCodelenTableBits = 7; // code-length codes are at most 7 bits long

// Every subtable holds at least one symbol and at most 2^(15 - bits) slots.
constexpr unsigned table_capacity(unsigned symbols, unsigned bits) {
    return (1u << bits) + symbols * (1u << (kMaxCodeBits - bits));
}
constexpr unsigned kLitlenTableSize = table_capacity(kLitlenSymbols, kLitlenTableBits);
constexpr unsigned kDistTableSize = table_capacity(kDistSymbols, kDistTableBits);
constexpr unsigned kCodelenTableSize = 1u << kCodelenTableBits;
static_assert(kLitlenTableSize < 65536 && kDistTableSize < 65536,
              "subtable offsets live in the 16-bit value field");

// Longest match plus the 7 bytes a word-wise copy may write past it, plus
// three literals of one unrolled round.
constexpr size_t kFastOutMargin = 258 + 16;

// Table entry: bits 0-3 the bits this level takes, 4-7 the extra bits (for a
// subtable link: its index bits), 8-15 the kind, 16-31 the value.
constexpr uint32_t kLiteral = 0x100;    // value: the byte (or code-length symbol)
constexpr uint32_t kLength = 0x200;     // value: base length or base distance
constexpr uint32_t kEndBlock = 0x400;   //
constexpr uint32_t kSubtable = 0x800;   // value: where the subtable starts
constexpr uint32_t kNoCode = 0x1000;    // no code starts with these bits
constexpr uint32_t kBadSymbol = 0x2000; // literal/length 286-287, distance 30-31

constexpr uint32_t entry(uint32_t kind, uint32_t value, unsigned extra, unsigned nbits) {
    return value << 16 | kind | extra << 4 | nbits;
}
inline unsigned entry_bits(uint32_t e) {
    return e & 0xF;
}
inline unsigned entry_extra(uint32_t e) {
    return (e >> 4) & 0xF;
}
inline uint32_t entry_value(uint32_t e) {
    return e >> 16;
}

const uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
const uint8_t kCodelenOrder[kCodelenSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                11, 4,  12, 3, 13, 2, 14, 1, 15};

uint32_t litlen_entry(unsigned symbol, unsigned nbits) {
    if (symbol < 256) return entry(kLiteral, symbol, 0, nbits);
    if (symbol == 256) return entry(kEndBlock, 0, 0, nbits);
    if (symbol < 286)
        return entry(kLength, kLengthBase[symbol - 257], kLengthExtra[symbol - 257], nbits);
    return entry(kBadSymbol, 0, 0, nbits);
}

uint32_t dist_entry(unsigned symbol, unsigned nbits) {
    if (symbol < 30) return entry(kLength, kDistBase[symbol], kDistExtra[symbol], nbits);
    return entry(kBadSymbol, 0, 0, nbits);
}

uint32_t codelen_entry(unsigned symbol, unsigned nbits) {
    return entry(kLiteral, symbol, 0, nbits);
}

// Canonical code check: below 0 over-subscribed, 0 complete (or no codes at
// all), above 0 incomplete. *used receives the number of symbols with a code.
int check_code(const uint8_t* lengths, unsigned n, unsigned* used) {
    unsigned count[kMaxCodeBits + 1] = {};
    for (unsigned i = 0; i < n; i++)
        count[lengths[i]]++;
    *used = n - count[0];
    if (count[0] == n) return 0;
    int left = 1;
    for (unsigned len = 1; len <= kMaxCodeBits; len++) {
        left = left * 2 - int(count[len]);
        if (left < 0) return left;
    }
    return left;
}

unsigned reverse_bits(unsigned code, unsigned nbits) {
    unsigned r = 0;
    for (unsigned i = 0; i < nbits; i++, code >>= 1)
        r = r << 1 | (code & 1);
    return r;
}

// Fills a lookup table for a code that check_code accepted (not
// over-subscribed). Slots of an incomplete or empty code stay kNoCode.
void build_table(const uint8_t* lengths, unsigned n, uint32_t* table, unsigned table_bits,
                 uint32_t (*make)(unsigned symbol, unsigned nbits)) {
    unsigned count[kMaxCodeBits + 1] = {};
    for (unsigned i = 0; i < n; i++)
        count[lengths[i]]++;
    // Symbols in canonical order: by length, then by value.
    unsigned offset[kMaxCodeBits + 2] = {};
    for (unsigned len = 1; len <= kMaxCodeBits; len++)
        offset[len + 1] = offset[len] + count[len];
    uint16_t sorted[kLitlenSymbols];
    for (unsigned i = 0; i < n; i++)
        if (lengths[i] != 0) sorted[offset[lengths[i]]++] = uint16_t(i);
    unsigned used = n - count[0];

    const unsigned primary = 1u << table_bits;
    for (unsigned i = 0; i < primary; i++)
        table[i] = entry(kNoCode, 0, 0, 0);

    unsigned code = 0; // canonical code of sorted[k], kept at len bits
    unsigned len = 0;  // its length
    unsigned next_sub = primary;
    unsigned sub_start = 0, sub_bits = 0;
    unsigned current_prefix = ~0u;
    for (unsigned k = 0; k < used; k++) {
        unsigned symbol = sorted[k];
        if (k == 0) {
            len = lengths[symbol];
            code = 0;
        } else {
            code++;
            while (lengths[symbol] > len) {
                code <<= 1;
                len++;
            }
        }
        unsigned reversed = reverse_bits(code, len);
        if (len <= table_bits) {
            for (unsigned i = reversed; i < primary; i += 1u << len)
                table[i] = make(symbol, len);
            continue;
        }
        unsigned prefix = reversed & (primary - 1);
        if (prefix != current_prefix) {
            // Codes sharing these first bits are contiguous in canonical
            // order; the last of them is the longest.
            unsigned last = k;
            unsigned c = code, l = len;
            while (last + 1 < used) {
                unsigned next_len = lengths[sorted[last + 1]];
                unsigned nc = (c + 1) << (next_len - l);
                if ((nc >> (next_len - table_bits)) != (code >> (len - table_bits))) break;
                last++;
                c = nc;
                l = next_len;
            }
            current_prefix = prefix;
            sub_bits = l - table_bits;
            sub_start = next_sub;
            next_sub += 1u << sub_bits;
            for (unsigned i = 0; i < (1u << sub_bits); i++)
                table[sub_start + i] = entry(kNoCode, 0, 0, 0);
            table[prefix] = entry(kSubtable, sub_start, sub_bits, table_bits);
        }
        unsigned sub_len = len - table_bits;
        for (unsigned i = reversed >> table_bits; i < (1u << sub_bits); i += 1u << sub_len)
            table[sub_start + i] = make(symbol, sub_len);
    }
}

struct FixedTables {
    uint32_t litlen[1u << kLitlenTableBits];
    uint32_t dist[1u << kDistTableBits];
};

FixedTables make_fixed_tables() {
    FixedTables t;
    uint8_t lengths[kLitlenSymbols];
    unsigned i = 0;
    for (; i < 144; i++)
        lengths[i] = 8;
    for (; i < 256; i++)
        lengths[i] = 9;
    for (; i < 280; i++)
        lengths[i] = 7;
    for (; i < 288; i++)
        lengths[i] = 8;
    build_table(lengths, kLitlenSymbols, t.litlen, kLitlenTableBits, litlen_entry);
    for (i = 0; i < kDistSymbols; i++)
        lengths[i] = 5;
    build_table(lengths, kDistSymbols, t.dist, kDistTableBits, dist_entry);
    return t;
}

const FixedTables& fixed_tables() {
    static const FixedTables built = make_fixed_tables(); // once per process
    return built;
}

struct Inflater {
    const uint8_t* in;
    size_t in_nbytes;
    size_t in_pos;    // next byte to load into the bit buffer
    uint64_t bitbuf;  // next bits, least significant first
    unsigned bitcnt;  // valid bits in bitbuf
    unsigned padding; // zero bytes loaded past the end of the input
    uint8_t* out;
    size_t out_cap;
    size_t out_pos;
    uint32_t litlen[kLitlenTableSize];
    uint32_t dist[kDistTableSize];
};

inline uint64_t mask64(unsigned nbits) {
    return (uint64_t(1) << nbits) - 1;
}

// Real (not padding) bits in the buffer; negative once padding was taken.
inline long real_bits(const Inflater& s) {
    return long(s.bitcnt) - 8 * long(s.padding);
}

inline void refill_careful(Inflater& s) {
    while (s.bitcnt < 56) {
        uint64_t byte = 0;
        if (s.in_pos < s.in_nbytes)
            byte = s.in[s.in_pos++];
        else
            s.padding++;
        s.bitbuf |= byte << s.bitcnt;
        s.bitcnt += 8;
    }
}

inline void consume(Inflater& s, unsigned nbits) {
    s.bitbuf >>= nbits;
    s.bitcnt -= nbits;
}

int get_bits(Inflater& s, unsigned nbits, unsigned* value) {
    refill_careful(s);
    if (real_bits(s) < long(nbits)) return INFLATE_INPUT_ENDED;
    *value = unsigned(s.bitbuf & mask64(nbits));
    consume(s, nbits);
    return INFLATE_OK;
}

inline uint32_t lookup(const uint32_t* table, unsigned table_bits, uint64_t bitbuf,
                       unsigned* nbits) {
    uint32_t e = table[bitbuf & mask64(table_bits)];
    if (e & kSubtable) {
        e = table[entry_value(e) + ((bitbuf >> table_bits) & mask64(entry_extra(e)))];
        *nbits = table_bits + entry_bits(e);
        return e;
    }
    *nbits = entry_bits(e);
    return e;
}

// One symbol with every check; a kBadSymbol entry is returned to the caller.
int decode_careful(Inflater& s, const uint32_t* table, unsigned table_bits, uint32_t* e) {
    refill_careful(s);
    unsigned nbits;
    *e = lookup(table, table_bits, s.bitbuf, &nbits);
    if (*e & kNoCode)
        return real_bits(s) >= long(kMaxCodeBits) ? INFLATE_NO_MATCHING_CODE : INFLATE_INPUT_ENDED;
    if (real_bits(s) < long(nbits)) return INFLATE_INPUT_ENDED;
    consume(s, nbits);
    return INFLATE_OK;
}

int stored_block(Inflater& s) {
    // Back to the byte boundary; whole bytes left in the buffer are unread.
    consume(s, s.bitcnt & 7);
    s.in_pos -= s.bitcnt / 8 - s.padding;
    s.bitbuf = 0;
    s.bitcnt = 0;
    s.padding = 0;
    if (s.in_nbytes - s.in_pos < 4) return INFLATE_BAD_STORED_BLOCK;
    const uint8_t* p = s.in + s.in_pos;
    unsigned len = p[0] | unsigned(p[1]) << 8;
    unsigned nlen = p[2] | unsigned(p[3]) << 8;
    if (len != (~nlen & 0xFFFF)) return INFLATE_BAD_STORED_BLOCK;
    s.in_pos += 4;
    if (s.in_nbytes - s.in_pos < len) return INFLATE_BAD_STORED_BLOCK;
    if (s.out_cap - s.out_pos < len) return INFLATE_NO_ROOM;
    if (len > 0) std::memcpy(s.out + s.out_pos, s.in + s.in_pos, len);
    s.in_pos += len;
    s.out_pos += len;
    return INFLATE_OK;
}

int read_dynamic_tables(Inflater& s) {
    unsigned header;
    int r = get_bits(s, 14, &header);
    if (r != INFLATE_OK) return r;
    unsigned nlen = (header & 0x1F) + 257;
    unsigned ndist = ((header >> 5) & 0x1F) + 1;
    unsigned ncode = (header >> 10) + 4;
    if (nlen > kMaxDynamicLitlen || ndist > kDistSymbols) return INFLATE_TOO_MANY_CODES;

    uint8_t lengths[kMaxDynamicLitlen + kDistSymbols] = {};
    for (unsigned i = 0; i < ncode; i++) {
        unsigned v;
        if ((r = get_bits(s, 3, &v)) != INFLATE_OK) return r;
        lengths[kCodelenOrder[i]] = uint8_t(v);
    }
    unsigned used;
    if (check_code(lengths, kCodelenSymbols, &used) != 0) return INFLATE_BAD_CODELEN_CODE;
    uint32_t codelen[kCodelenTableSize];
    build_table(lengths, kCodelenSymbols, codelen, kCodelenTableBits, codelen_entry);

    unsigned index = 0;
    while (index < nlen + ndist) {
        uint32_t e;
        if ((r = decode_careful(s, codelen, kCodelenTableBits, &e)) != INFLATE_OK) return r;
        unsigned symbol = entry_value(e);
        if (symbol < 16) {
            lengths[index++] = uint8_t(symbol);
            continue;
        }
        unsigned len = 0, repeat;
        if (symbol == 16) {
            if (index == 0) return INFLATE_REPEAT_WITHOUT_LENGTH;
            len = lengths[index - 1];
            r = get_bits(s, 2, &repeat);
            repeat += 3;
        } else if (symbol == 17) {
            r = get_bits(s, 3, &repeat);
            repeat += 3;
        } else {
            r = get_bits(s, 7, &repeat);
            repeat += 11;
        }
        if (r != INFLATE_OK) return r;
        if (index + repeat > nlen + ndist) return INFLATE_NO_MATCHING_CODE;
        while (repeat--)
            lengths[index++] = uint8_t(len);
    }
    if (lengths[256] == 0) return INFLATE_NO_END_OF_BLOCK;
    int left = check_code(lengths, nlen, &used);
    if (left < 0 || (left > 0 && used != 1)) return INFLATE_BAD_LITLEN_CODE;
    left = check_code(lengths + nlen, ndist, &used);
    if (left < 0 || (left > 0 && used != 1)) return INFLATE_BAD_DISTANCE_CODE;
    build_table(lengths, nlen, s.litlen, kLitlenTableBits, litlen_entry);
    build_table(lengths + nlen, ndist, s.dist, kDistTableBits, dist_entry);
    return INFLATE_OK;
}

inline void store64(uint8_t* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}
inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Little-endian word of the next input bytes; the fast loop runs only where
// eight bytes are there.
inline uint64_t load64_le(const uint8_t* p) {
    uint64_t v = load64(p);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

int codes_block(Inflater& s, const uint32_t* litlen, const uint32_t* dist) {
    for (;;) {
        // Fast loop: no bound checks needed, see the notes at the top.
        while (s.in_nbytes - s.in_pos >= 8 && s.out_cap - s.out_pos >= kFastOutMargin) {
            // Bits above bitcnt are the next input bits already, so OR-ing
            // the same bytes in again is harmless.
            s.bitbuf |= load64_le(s.in + s.in_pos) << s.bitcnt;
            s.in_pos += (63 - s.bitcnt) >> 3;
            s.bitcnt |= 56;

            unsigned nbits;
            uint32_t e = lookup(litlen, kLitlenTableBits, s.bitbuf, &nbits);
            if (e & kLiteral) {
                consume(s, nbits);
                s.out[s.out_pos++] = uint8_t(entry_value(e));
                e = lookup(litlen, kLitlenTableBits, s.bitbuf, &nbits);
                if (!(e & kLiteral)) continue;
                consume(s, nbits);
                s.out[s.out_pos++] = uint8_t(entry_value(e));
                e = lookup(litlen, kLitlenTableBits, s.bitbuf, &nbits);
                if (!(e & kLiteral)) continue;
                consume(s, nbits);
                s.out[s.out_pos++] = uint8_t(entry_value(e));
                continue;
            }
            if (e & kLength) {
                consume(s, nbits);
                unsigned extra = entry_extra(e);
                size_t length = entry_value(e) + unsigned(s.bitbuf & mask64(extra));
                consume(s, extra);
                uint32_t d = lookup(dist, kDistTableBits, s.bitbuf, &nbits);
                if (d & kNoCode) return INFLATE_NO_MATCHING_CODE;
                if (d & kBadSymbol) return INFLATE_BAD_DISTANCE_SYMBOL;
                consume(s, nbits);
                extra = entry_extra(d);
                size_t distance = entry_value(d) + unsigned(s.bitbuf & mask64(extra));
                consume(s, extra);
                if (distance > s.out_pos) return INFLATE_DISTANCE_TOO_FAR;
                uint8_t* dst = s.out + s.out_pos;
                const uint8_t* src = dst - distance;
                uint8_t* end = dst + length;
                s.out_pos += length;
                if (distance >= 8) {
                    do {
                        store64(dst, load64(src));
                        dst += 8;
                        src += 8;
                    } while (dst < end);
                } else if (distance == 1) {
                    uint64_t v = *src * uint64_t(0x0101010101010101);
                    do {
                        store64(dst, v);
                        dst += 8;
                    } while (dst < end);
                } else {
                    while (dst < end)
                        *dst++ = *src++;
                }
                continue;
            }
            if (e & kEndBlock) {
                consume(s, nbits);
                s.bitbuf &= mask64(s.bitcnt);
                return INFLATE_OK;
            }
            if (e & kNoCode) return INFLATE_NO_MATCHING_CODE;
            return INFLATE_BAD_LITLEN_SYMBOL;
        }
        s.bitbuf &= mask64(s.bitcnt);

        // Careful step: one symbol with every check.
        uint32_t e;
        int r = decode_careful(s, litlen, kLitlenTableBits, &e);
        if (r != INFLATE_OK) return r;
        if (e & kLiteral) {
            if (s.out_pos == s.out_cap) return INFLATE_NO_ROOM;
            s.out[s.out_pos++] = uint8_t(entry_value(e));
            continue;
        }
        if (e & kEndBlock) return INFLATE_OK;
        if (e & kBadSymbol) return INFLATE_BAD_LITLEN_SYMBOL;
        unsigned extra_value;
        if ((r = get_bits(s, entry_extra(e), &extra_value)) != INFLATE_OK) return r;
        size_t length = entry_value(e) + extra_value;
        uint32_t d;
        if ((r = decode_careful(s, dist, kDistTableBits, &d)) != INFLATE_OK) return r;
        if (d & kBadSymbol) return INFLATE_BAD_DISTANCE_SYMBOL;
        if ((r = get_bits(s, entry_extra(d), &extra_value)) != INFLATE_OK) return r;
        size_t distance = entry_value(d) + extra_value;
        if (distance > s.out_pos) return INFLATE_DISTANCE_TOO_FAR;
        if (length > s.out_cap - s.out_pos) return INFLATE_NO_ROOM;
        for (size_t i = 0; i < length; i++, s.out_pos++)
            s.out[s.out_pos] = s.out[s.out_pos - distance];
    }
}

int inflate_blocks(Inflater& s) {
    for (;;) {
        unsigned header;
        int r = get_bits(s, 3, &header);
        if (r != INFLATE_OK) return r;
        unsigned type = header >> 1;
        if (type == 0) {
            r = stored_block(s);
        } else if (type == 1) {
            const FixedTables& fixed = fixed_tables();
            r = codes_block(s, fixed.litlen, fixed.dist);
        } else if (type == 2) {
            r = read_dynamic_tables(s);
            if (r == INFLATE_OK) r = codes_block(s, s.litlen, s.dist);
        } else {
            r = INFLATE_BAD_BLOCK_TYPE;
        }
        if (r != INFLATE_OK || (header & 1)) return r;
    }
}

} // namespace

int inflate_raw(const uint8_t* in, size_t in_nbytes, uint8_t* out, size_t out_nbytes_avail,
                size_t* out_nbytes_ret) {
    Inflater s;
    s.in = in;
    s.in_nbytes = in_nbytes;
    s.in_pos = 0;
    s.bitbuf = 0;
    s.bitcnt = 0;
    s.padding = 0;
    s.out = out;
    s.out_cap = out_nbytes_avail;
    s.out_pos = 0;
    int r = inflate_blocks(s);
    *out_nbytes_ret = s.out_pos;
    return r;
}
