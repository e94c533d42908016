// Builds DEFLATE streams bit by bit for hand-made test inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct BitWriter {
    std::vector<uint8_t> bytes;
    unsigned bitpos = 0; // bits used in the last byte

    // Header fields and extra bits: least significant bit first.
    void bits(unsigned value, unsigned n) {
        for (unsigned i = 0; i < n; i++) {
            if (bitpos == 0) bytes.push_back(0);
            bytes.back() |= uint8_t(((value >> i) & 1) << bitpos);
            bitpos = (bitpos + 1) & 7;
        }
    }
    // Huffman codes: most significant bit first.
    void code(unsigned value, unsigned len) {
        for (unsigned i = len; i-- > 0;)
            bits((value >> i) & 1, 1);
    }
    void align() { bitpos = 0; }
};

// Canonical codes for a list of lengths (RFC 1951, 3.2.2).
inline std::vector<unsigned> canonical_codes(const std::vector<uint8_t>& lengths) {
    unsigned count[16] = {}, next[16] = {};
    for (uint8_t l : lengths)
        count[l]++;
    count[0] = 0;
    unsigned code = 0;
    for (unsigned len = 1; len < 16; len++) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    std::vector<unsigned> codes(lengths.size());
    for (size_t i = 0; i < lengths.size(); i++)
        if (lengths[i]) codes[i] = next[lengths[i]]++;
    return codes;
}

// The first bits of every block: the final flag and the type (0 stored,
// 1 fixed, 2 dynamic).
inline void block_start(BitWriter& w, bool final, unsigned type) {
    w.bits(final, 1);
    w.bits(type, 2);
}

// A writer at the start of a final fixed block's codes.
inline BitWriter final_fixed_block() {
    BitWriter w;
    block_start(w, true, 1);
    return w;
}

// The counts after a dynamic block's start, as sent: literal/length codes
// - 257, distance codes - 1, code-length lengths - 4.
inline void dynamic_counts(BitWriter& w, unsigned hlit, unsigned hdist, unsigned hclen) {
    w.bits(hlit, 5);
    w.bits(hdist, 5);
    w.bits(hclen, 4);
}

// A complete code-length code of 13 four-bit and 6 five-bit codes.
struct CodeLengthCode {
    std::vector<uint8_t> lengths;
    std::vector<unsigned> codes;

    CodeLengthCode() : lengths(19, 4) {
        for (unsigned s = 13; s < 19; s++)
            lengths[s] = 5;
        codes = canonical_codes(lengths);
    }
    // All 19 lengths, in the order a dynamic header sends them.
    void write_lengths(BitWriter& w) const {
        static const uint8_t order[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                          11, 4,  12, 3, 13, 2, 14, 1, 15};
        for (unsigned i = 0; i < 19; i++)
            w.bits(lengths[order[i]], 3);
    }
    void symbol(BitWriter& w, unsigned s) const { w.code(codes[s], lengths[s]); }
};

// A dynamic block header that sends each length with its own code-length
// symbol.
struct DynamicCodes {
    std::vector<uint8_t> litlen_lengths, dist_lengths;
    std::vector<unsigned> litlen, dist;

    void write_header(BitWriter& w, bool final) const {
        CodeLengthCode cl;
        block_start(w, final, 2);
        dynamic_counts(w, unsigned(litlen_lengths.size()) - 257, unsigned(dist_lengths.size()) - 1,
                       19 - 4);
        cl.write_lengths(w);
        for (uint8_t l : litlen_lengths)
            cl.symbol(w, l);
        for (uint8_t l : dist_lengths)
            cl.symbol(w, l);
    }
    void literal(BitWriter& w, unsigned symbol) const {
        w.code(litlen[symbol], litlen_lengths[symbol]);
    }
    void distance(BitWriter& w, unsigned symbol) const {
        w.code(dist[symbol], dist_lengths[symbol]);
    }
};

inline DynamicCodes dynamic_codes(std::vector<uint8_t> litlen_lengths,
                                  std::vector<uint8_t> dist_lengths) {
    DynamicCodes c;
    c.litlen_lengths = std::move(litlen_lengths);
    c.dist_lengths = std::move(dist_lengths);
    c.litlen = canonical_codes(c.litlen_lengths);
    c.dist = canonical_codes(c.dist_lengths);
    return c;
}

// The fixed code of RFC 1951, 3.2.6.
inline void fixed_literal(BitWriter& w, unsigned symbol) {
    if (symbol < 144)
        w.code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.code(0x190 + symbol - 144, 9);
    else if (symbol < 280)
        w.code(symbol - 256, 7);
    else
        w.code(0xC0 + symbol - 280, 8);
}

// One stored block holding all of data (at most 65535 bytes).
inline std::vector<uint8_t> stored_stream(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> s = {1, uint8_t(data.size()), uint8_t(data.size() >> 8),
                              uint8_t(~data.size()), uint8_t(~data.size() >> 8)};
    s.insert(s.end(), data.begin(), data.end());
    return s;
}
