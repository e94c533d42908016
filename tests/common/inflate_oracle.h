// Reference raw DEFLATE decoder for tests and fuzzers: it walks the canonical
// codes one bit at a time and so defines, for every input, the bytes and the
// result code that the table-driven inflate_raw must give. Slow on purpose;
// kept as plain as the format allows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace oracle {

struct Huffman {
    uint16_t count[16];   // codes of each length
    uint16_t symbol[288]; // symbols by length, then by value
};

struct State {
    const uint8_t* in;
    size_t in_nbytes;
    size_t in_pos;
    uint32_t bitbuf;
    unsigned bitcnt;
    uint8_t* out;
    size_t out_cap;
    size_t out_pos;
};

// Returns -1 when the input ends.
inline int bits(State& s, unsigned need, unsigned* value) {
    uint32_t v = s.bitbuf;
    while (s.bitcnt < need) {
        if (s.in_pos == s.in_nbytes) return -1;
        v |= uint32_t(s.in[s.in_pos++]) << s.bitcnt;
        s.bitcnt += 8;
    }
    s.bitbuf = v >> need;
    s.bitcnt -= need;
    *value = v & ((1u << need) - 1);
    return 0;
}

// Below 0: over-subscribed; 0: complete or empty; above 0: incomplete.
inline int build(Huffman& h, const uint8_t* length, unsigned n) {
    std::memset(h.count, 0, sizeof h.count);
    for (unsigned i = 0; i < n; i++)
        h.count[length[i]]++;
    if (h.count[0] == n) return 0;
    int left = 1;
    for (unsigned len = 1; len < 16; len++) {
        left <<= 1;
        left -= h.count[len];
        if (left < 0) return left;
    }
    uint16_t offs[16];
    offs[1] = 0;
    for (unsigned len = 1; len < 15; len++)
        offs[len + 1] = offs[len] + h.count[len];
    for (unsigned i = 0; i < n; i++)
        if (length[i] != 0) h.symbol[offs[length[i]]++] = uint16_t(i);
    return left;
}

// Returns the symbol, -1 when the input ends, -10 when 15 bits match no code.
inline int decode(State& s, const Huffman& h) {
    int code = 0, first = 0, index = 0;
    for (unsigned len = 1; len < 16; len++) {
        unsigned bit;
        if (bits(s, 1, &bit) != 0) return -1;
        code |= int(bit);
        int count = h.count[len];
        if (code - count < first) return h.symbol[index + (code - first)];
        index += count;
        first += count;
        first <<= 1;
        code <<= 1;
    }
    return -10;
}

inline int codes(State& s, const Huffman& lencode, const Huffman& distcode) {
    static const uint16_t lbase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const uint8_t lext[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    static const uint16_t dbase[30] = {
        1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
        193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
    static const uint8_t dext[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
    for (;;) {
        int symbol = decode(s, lencode);
        if (symbol < 0) return symbol;
        if (symbol < 256) {
            if (s.out_pos == s.out_cap) return -3;
            s.out[s.out_pos++] = uint8_t(symbol);
            continue;
        }
        if (symbol == 256) return 0;
        if (symbol >= 286) return -4;
        symbol -= 257;
        unsigned extra;
        if (bits(s, lext[symbol], &extra) != 0) return -1;
        size_t len = lbase[symbol] + extra;
        symbol = decode(s, distcode);
        if (symbol < 0) return symbol;
        if (symbol >= 30) return -5;
        if (bits(s, dext[symbol], &extra) != 0) return -1;
        size_t dist = dbase[symbol] + extra;
        if (dist > s.out_pos) return -6;
        if (len > s.out_cap - s.out_pos) return -3;
        while (len--) {
            s.out[s.out_pos] = s.out[s.out_pos - dist];
            s.out_pos++;
        }
    }
}

inline int stored(State& s) {
    s.bitbuf = 0;
    s.bitcnt = 0;
    if (s.in_nbytes - s.in_pos < 4) return -2;
    const uint8_t* p = s.in + s.in_pos;
    unsigned len = p[0] | unsigned(p[1]) << 8;
    unsigned cmp = p[2] | unsigned(p[3]) << 8;
    if (len != (~cmp & 0xFFFF)) return -2;
    s.in_pos += 4;
    if (s.in_nbytes - s.in_pos < len) return -2;
    if (s.out_cap - s.out_pos < len) return -3;
    while (len--)
        s.out[s.out_pos++] = s.in[s.in_pos++];
    return 0;
}

inline int fixed(State& s) {
    Huffman lencode, distcode;
    uint8_t lengths[288];
    unsigned i = 0;
    for (; i < 144; i++)
        lengths[i] = 8;
    for (; i < 256; i++)
        lengths[i] = 9;
    for (; i < 280; i++)
        lengths[i] = 7;
    for (; i < 288; i++)
        lengths[i] = 8;
    build(lencode, lengths, 288);
    for (i = 0; i < 30; i++)
        lengths[i] = 5;
    build(distcode, lengths, 30);
    return codes(s, lencode, distcode);
}

inline int dynamic(State& s) {
    static const uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                      11, 4,  12, 3, 13, 2, 14, 1, 15};
    unsigned nlen, ndist, ncode;
    if (bits(s, 5, &nlen) != 0 || bits(s, 5, &ndist) != 0 || bits(s, 4, &ncode) != 0) return -1;
    nlen += 257;
    ndist += 1;
    ncode += 4;
    if (nlen > 286 || ndist > 30) return -7;
    uint8_t lengths[320] = {};
    for (unsigned i = 0; i < ncode; i++) {
        unsigned v;
        if (bits(s, 3, &v) != 0) return -1;
        lengths[order[i]] = uint8_t(v);
    }
    Huffman lencode, distcode;
    if (build(lencode, lengths, 19) != 0) return -8;
    unsigned index = 0;
    while (index < nlen + ndist) {
        int symbol = decode(s, lencode);
        if (symbol < 0) return symbol;
        if (symbol < 16) {
            lengths[index++] = uint8_t(symbol);
            continue;
        }
        unsigned len = 0, rep;
        if (symbol == 16) {
            if (index == 0) return -9;
            len = lengths[index - 1];
            if (bits(s, 2, &rep) != 0) return -1;
            rep += 3;
        } else if (symbol == 17) {
            if (bits(s, 3, &rep) != 0) return -1;
            rep += 3;
        } else {
            if (bits(s, 7, &rep) != 0) return -1;
            rep += 11;
        }
        if (index + rep > nlen + ndist) return -10;
        while (rep--)
            lengths[index++] = uint8_t(len);
    }
    if (lengths[256] == 0) return -11;
    auto used = [](const uint8_t* l, unsigned n) {
        unsigned u = 0;
        for (unsigned i = 0; i < n; i++)
            u += l[i] != 0;
        return u;
    };
    int err = build(lencode, lengths, nlen);
    if (err < 0 || (err > 0 && used(lengths, nlen) != 1)) return -12;
    err = build(distcode, lengths + nlen, ndist);
    if (err < 0 || (err > 0 && used(lengths + nlen, ndist) != 1)) return -13;
    return codes(s, lencode, distcode);
}

inline int inflate(const uint8_t* in, size_t in_nbytes, uint8_t* out, size_t out_cap,
                   size_t* out_nbytes) {
    State s = {in, in_nbytes, 0, 0, 0, out, out_cap, 0};
    int r;
    for (;;) {
        unsigned last, type;
        if (bits(s, 1, &last) != 0 || bits(s, 2, &type) != 0) {
            r = -1;
            break;
        }
        if (type == 0)
            r = stored(s);
        else if (type == 1)
            r = fixed(s);
        else if (type == 2)
            r = dynamic(s);
        else
            r = -14;
        if (r != 0 || last) break;
    }
    *out_nbytes = s.out_pos;
    return r;
}

} // namespace oracle
