#include "common/inflate.h"

#include <algorithm>
#include <cstring>

// Format notes and how the tables keep the one-bit-at-a-time results:
// - A symbol is looked up with the next kLitlenTableBits (kDistTableBits)
//   bits; longer codes go on through a subtable. Slots that no code reaches are marked bad.
// - Decoding bit by bit reads all 15 bits before it gives up on a bad
//   sequence, so a bad slot means -10 only when 15 bits of real input are
//   left, and -1 otherwise.
// - Near the end of the input the bit buffer is padded with zero bytes; any
//   field that takes a padding bit gives -1, checked before the field is used.
// - A literal/length entry may take a length's extra bits, or a literal and
//   the length after it; the careful step takes the literal alone, so that
//   every check still comes at the symbol it belongs to.
// - While at least kFastInMargin input bytes and kFastOutMargin bytes of
//   room are left, one refill covers a whole length/distance pair and no
//   bound can be hit, so the fast loop skips those checks. Its tail form
//   checks the room once per match instead, and runs up to the last bytes of
//   the output.

namespace {

// For the checks that only bad input fails, so that the compiler lays the
// decoder's paths out for good input.
#if defined(__GNUC__) || defined(__clang__)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)
#else
#define UNLIKELY(x) (x)
#endif

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLitlenSymbols = 288; // 286 usable; the fixed code defines two more
constexpr unsigned kDistSymbols = 30;    // also the most a dynamic block may declare
constexpr unsigned kCodelenSymbols = 19;
constexpr unsigned kMaxDynamicLitlen = 286;

constexpr unsigned kLitlenTableBits = 11;
constexpr unsigned kDistTableBits = 8;
constexpr unsigned kCodelenTableBits = 7; // code-length codes are at most 7 bits long

// Room for the primary table and its subtables. A subtable of 2^s slots
// exists because a code is s bits longer than the primary's bits; in a
// complete code the codes below that prefix then form a full tree of height
// s, which has at least s + 1 of them. So no subtable spends more than
// 2^s / (s + 1) slots per symbol, and that is largest for the longest s.
// The only incomplete codes built hold one symbol: one subtable at most.
constexpr unsigned table_capacity(unsigned symbols, unsigned bits) {
    return (1u << bits) + symbols * (1u << (kMaxCodeBits - bits)) / (kMaxCodeBits - bits + 1);
}
constexpr unsigned kLitlenTableSize = table_capacity(kLitlenSymbols, kLitlenTableBits);
constexpr unsigned kDistTableSize = table_capacity(kDistSymbols, kDistTableBits);
constexpr unsigned kCodelenTableSize = 1u << kCodelenTableBits;
static_assert(kLitlenTableSize < 32768 && kDistTableSize < 32768,
              "subtable offsets live in the 15-bit value field");
static_assert(kLitlenTableSize >=
                      (1u << kLitlenTableBits) + (1u << (kMaxCodeBits - kLitlenTableBits)) &&
                  kDistTableSize >=
                      (1u << kDistTableBits) + (1u << (kMaxCodeBits - kDistTableBits)),
              "a one-symbol code of 15 bits fits");

// A match copy writes whole words: the first 40 bytes at once, then up to
// 7 bytes past the match's end; with less room than this past the match's
// start, the tail loop copies byte by byte.
constexpr size_t kMaxMatch = 258;
constexpr size_t kCopySlack = 40;
// Three literals of one round, the literal a length entry may carry and
// the longest match copy; in the tail loop, the four literals of one round.
constexpr size_t kFastOutMargin = 4 + kMaxMatch + kCopySlack;
constexpr size_t kTailOutMargin = 4;
// A refill reads eight bytes from at most eight past the bits consumed at
// the refill before it. Within a round that refill comes at most 53 bits
// in (three literals and a length through a subtable; a distance follows):
// the refills of the first round read no further than 23 bytes past where
// the loop was entered, those of later rounds no further than 16 past the
// round's start.
constexpr size_t kFastInMargin = 24;

// Table entry: bits 0-7 the bits a fast decoder takes at once (this level's
// code bits plus the extra bits), so that the entry itself is the shift;
// 8-11 this level's code bits; 12-15 the exceptional kinds; 16-30 the value;
// bit 31 a literal. An entry with none of the kinds is a whole length, a
// distance or a code-length symbol. A subtable link takes the table's bits
// and keeps the subtable's index bits in 8-11.
constexpr uint32_t kLiteral = 0x80000000;            // value: the byte (or code-length symbol)
constexpr uint32_t kEndBlock = 0x1000;               //
constexpr uint32_t kNoCode = 0x2000;                 // no code starts with these bits
constexpr uint32_t kBadSymbol = kEndBlock | kNoCode; // literal/length 286-287 (both bits)
constexpr uint32_t kNeedsExtra = 0x4000;             // value: base length
constexpr uint32_t kSubtable = 0x8000;               // value: where the subtable starts
constexpr uint32_t kExceptional = kEndBlock | kNoCode | kNeedsExtra | kSubtable;
constexpr uint32_t kLengthOrDistance = 0; // value: the length, or base distance
// In the literal/length table a length is whole (its entry takes the
// extra bits too, one entry per value of them) when its code and extra
// bits fit the primary table and it is at most kMaxWholeLength; the other
// lengths are kNeedsExtra. A whole length may carry the literal before it,
// when the literal's code fits as well: bits 0-7 the bits of both, 8-11
// the literal's code bits (all a careful decoder takes), 16-21 the length,
// 22-29 the literal.
constexpr uint32_t kWithLiteral = 0x40000000;
constexpr unsigned kMaxWholeLength = 63;
constexpr uint32_t literal_length_entry(unsigned literal, unsigned literal_bits, unsigned length,
                                        unsigned bits) {
    return kWithLiteral | uint32_t(literal) << 22 | uint32_t(length) << 16 | literal_bits << 8 |
           bits;
}

constexpr uint32_t entry(uint32_t kind, uint32_t value, unsigned extra, unsigned nbits) {
    return value << 16 | kind | nbits << 8 | (nbits + extra);
}
inline unsigned entry_bits(uint32_t e) {
    return (e >> 8) & 0xF;
}
inline unsigned entry_total_bits(uint32_t e) {
    return e & 0xFF;
}
inline unsigned entry_extra(uint32_t e) {
    return entry_total_bits(e) - entry_bits(e);
}
inline uint32_t entry_value(uint32_t e) {
    return (e >> 16) & 0x7FFF;
}

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                      15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                      67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodelenOrder[kCodelenSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                    11, 4,  12, 3, 13, 2, 14, 1, 15};

// What a symbol decodes to, without its code bits: an entry is this plus
// kPerCodeBit times its code length (the length lands in bits 0-7 on top
// of the extra bits, and in bits 8-11, which are zero here).
constexpr uint32_t kPerCodeBit = entry(0, 0, 0, 1);

struct SymbolResults {
    uint32_t litlen[kLitlenSymbols];
    uint32_t dist[kDistSymbols + 2];
    uint32_t codelen[kCodelenSymbols];
};

// The fixed code gives the distance symbols 30 and 31 a code; they decode
// to kNoCode, which makes that code complete like every other one built.
constexpr SymbolResults make_symbol_results() {
    SymbolResults r = {};
    for (unsigned s = 0; s < kLitlenSymbols; s++) {
        if (s < 256)
            r.litlen[s] = entry(kLiteral, s, 0, 0);
        else if (s == 256)
            r.litlen[s] = entry(kEndBlock, 0, 0, 0);
        else if (s < 286)
            r.litlen[s] = entry(kLengthExtra[s - 257] || kLengthBase[s - 257] > kMaxWholeLength
                                    ? kNeedsExtra
                                    : kLengthOrDistance,
                                kLengthBase[s - 257], kLengthExtra[s - 257], 0);
        else
            r.litlen[s] = entry(kBadSymbol, 0, 0, 0);
    }
    for (unsigned s = 0; s < kDistSymbols; s++)
        r.dist[s] = entry(kLengthOrDistance, kDistBase[s], kDistExtra[s], 0);
    r.dist[kDistSymbols] = r.dist[kDistSymbols + 1] = entry(kNoCode, 0, 0, 0);
    for (unsigned s = 0; s < kCodelenSymbols; s++)
        r.codelen[s] = entry(kLiteral, s, 0, 0);
    return r;
}
static_assert(sizeof kDistBase / sizeof kDistBase[0] == kDistSymbols, "a base per symbol");
constexpr SymbolResults kResults = make_symbol_results();

// The symbols are counted in four parts of consecutive symbols, side by
// side: runs of one length are common, and in one count each step would
// wait for the one before.
constexpr unsigned kParts = 4;

// A canonical code as its lengths describe it, counted once for the check
// and the table.
struct CodeShape {
    unsigned count[kMaxCodeBits + 1];              // symbols per code length; count[0] have no code
    uint16_t part_count[kParts][kMaxCodeBits + 1]; // the same for each part
    unsigned used;                                 // symbols with a code
    int left; // below 0 over-subscribed, 0 complete (or no codes at all), above 0 incomplete
};

// Part p holds the symbols from p * (n / kParts); the last part also the rest.
inline unsigned part_size(unsigned n) {
    return n / kParts;
}

// Complete, or incomplete with a single code, which the format allows.
bool is_usable_code(const CodeShape& shape) {
    return shape.left == 0 || (shape.left > 0 && shape.used == 1);
}

CodeShape code_shape(const uint8_t* lengths, unsigned n) {
    CodeShape shape = {};
    const unsigned q = part_size(n);
    for (unsigned i = 0; i < q; i++)
        for (unsigned p = 0; p < kParts; p++)
            shape.part_count[p][lengths[p * q + i]]++;
    for (unsigned i = kParts * q; i < n; i++)
        shape.part_count[kParts - 1][lengths[i]]++;
    for (unsigned len = 0; len <= kMaxCodeBits; len++)
        for (unsigned p = 0; p < kParts; p++)
            shape.count[len] += shape.part_count[p][len];
    shape.used = n - shape.count[0];
    if (shape.used == 0) return shape;
    shape.left = 1;
    for (unsigned len = 1; len <= kMaxCodeBits; len++) {
        shape.left = shape.left * 2 - int(shape.count[len]);
        if (shape.left < 0) break;
    }
    return shape;
}

struct ByteReversal {
    uint8_t of[256];
};
constexpr ByteReversal make_byte_reversal() {
    ByteReversal r = {};
    for (unsigned i = 0; i < 256; i++)
        for (unsigned bit = 0; bit < 8; bit++)
            if (i & (1u << bit)) r.of[i] |= uint8_t(0x80 >> bit);
    return r;
}
constexpr ByteReversal kByteReversal = make_byte_reversal();

// A code of `len` bits, counted most significant bit first as canonical
// codes are, in the order its bits are sent: the lowest bit first.
inline unsigned stream_order(unsigned code, unsigned len) {
    const unsigned both =
        unsigned(kByteReversal.of[code & 0xFF]) << 8 | kByteReversal.of[code >> 8];
    return both >> (16 - len);
}

// No code, or the single code of `symbol`, whose bits are all zero: every
// other slot stays kNoCode.
bool build_sparse_table(const uint8_t* lengths, unsigned used, uint32_t* table, unsigned capacity,
                        unsigned table_bits, const uint32_t* results) {
    const unsigned primary = 1u << table_bits;
    for (unsigned i = 0; i < primary; i++)
        table[i] = entry(kNoCode, 0, 0, 0);
    if (used == 0) return true;
    unsigned symbol = 0;
    while (lengths[symbol] == 0)
        symbol++;
    const unsigned len = lengths[symbol];
    if (len <= table_bits) {
        for (unsigned i = 0; i < primary; i += 1u << len)
            table[i] = results[symbol] + len * kPerCodeBit;
        return true;
    }
    const unsigned sub_bits = len - table_bits;
    if (primary + (1u << sub_bits) > capacity) return false;
    for (unsigned i = 1; i < (1u << sub_bits); i++)
        table[primary + i] = entry(kNoCode, 0, 0, 0);
    table[primary] = results[symbol] + sub_bits * kPerCodeBit;
    table[0] = primary << 16 | kSubtable | sub_bits << 8 | table_bits;
    return true;
}

// Where the literals and lengths with codes shorter than the primary
// table's bits are, among the symbols in canonical order (`sorted`): what
// whole lengths and lengths with their literal are made of.
struct ShortCodes {
    uint16_t sent[kLitlenSymbols];            // the code of a noted sorted[i], in stream order
    unsigned literal_lengths = 0;             // bit L: literals of code length L were noted
    uint16_t literal_begin[kMaxCodeBits + 1]; // those literals: [begin, end)
    uint16_t literal_end[kMaxCodeBits + 1];
    unsigned length_bits = 0;               // bit B: lengths of B code and extra bits were noted
    uint16_t length_head[kMaxCodeBits + 1]; // those lengths
    uint16_t length_next[kLitlenSymbols];   // kNone ends a list
    static constexpr uint16_t kNone = 0xFFFF;
};

// Notes the codes of length `len`, sorted[begin] to sorted[end - 1], the
// first of which is `first_code`: the literals come first there and the
// lengths last, as symbols sort. The literals only with `literals`: when
// no length code fits after them, they take no part.
void note_short_codes(ShortCodes& c, const uint16_t* sorted, unsigned begin, unsigned end,
                      unsigned first_code, unsigned len, unsigned table_bits, bool literals) {
    unsigned i = begin;
    for (; literals && i < end && sorted[i] < 256; i++)
        c.sent[i] = uint16_t(stream_order(first_code + (i - begin), len));
    if (i > begin) {
        c.literal_lengths |= 1u << len;
        c.literal_begin[len] = uint16_t(begin);
        c.literal_end[len] = uint16_t(i);
    }
    for (unsigned j = end; j > begin && sorted[j - 1] > 256; j--) {
        if (sorted[j - 1] >= 257 + 29) continue; // 286-287 are no lengths
        const unsigned bits = len + kLengthExtra[sorted[j - 1] - 257];
        if (bits > table_bits) continue;
        c.sent[j - 1] = uint16_t(stream_order(first_code + (j - 1 - begin), len));
        c.length_next[j - 1] =
            (c.length_bits >> bits & 1) ? c.length_head[bits] : ShortCodes::kNone;
        c.length_head[bits] = uint16_t(j - 1);
        c.length_bits |= 1u << bits;
    }
}

// Calls store(slot, length) for every whole length noted with `bits` code
// and extra bits, `slot` being those bits in stream order.
template <typename Store>
void for_each_whole_length(const ShortCodes& c, const uint16_t* sorted, unsigned bits,
                           Store store) {
    if (!(c.length_bits >> bits & 1)) return;
    for (unsigned j = c.length_head[bits]; j != ShortCodes::kNone; j = c.length_next[j]) {
        const unsigned symbol = sorted[j] - 257;
        const unsigned code_bits = bits - kLengthExtra[symbol];
        for (unsigned x = 0; x < (1u << kLengthExtra[symbol]); x++) {
            const unsigned length = kLengthBase[symbol] + x;
            if (length > kMaxWholeLength) break;
            store(c.sent[j] | x << code_bits, length);
        }
    }
}

// The entries of whole lengths, and of lengths with the literal before
// them, whose bits come to `len` in all. Each is stored once while the
// table has 2^len slots; the doubling repeats it. Its slot starts with
// the code of its first symbol, whose own entry it replaces there; no
// other code starts with those bits. Longer lengths keep the entries of
// their code alone.
void store_whole_lengths(uint32_t* table, const ShortCodes& c, const uint16_t* sorted,
                         unsigned len) {
    for_each_whole_length(c, sorted, len, [&](unsigned slot, unsigned length) {
        table[slot] = entry(kLengthOrDistance, length, 0, len);
    });
    const unsigned below = (1u << len) - 1;
    if ((c.literal_lengths & below) == 0 || (c.length_bits & below) == 0) return;
    for (unsigned literal_bits = 1; literal_bits < len; literal_bits++) {
        if (!(c.literal_lengths >> literal_bits & 1)) continue;
        const unsigned first = c.literal_begin[literal_bits];
        const unsigned last = c.literal_end[literal_bits];
        // The length's code and extra bits follow the literal's code.
        for_each_whole_length(c, sorted, len - literal_bits, [&](unsigned slot, unsigned length) {
            uint32_t* const row = table + (slot << literal_bits);
            for (unsigned i = first; i < last; i++)
                row[c.sent[i]] = literal_length_entry(sorted[i], literal_bits, length, len);
        });
    }
}

// Fills a lookup table of `capacity` entries for a complete code, or one
// with at most one code. Returns false, never writing past the end, for any
// other code or should the subtables not fit (table_capacity says they
// always do).
//
// The codes go in canonical order, by length and then by symbol. While they
// fit the primary table, the table grows with them: each code is stored
// once in a table of 2^len slots, and the table is doubled by a copy when
// the length grows, which repeats it for the bits a code leaves unused.
// A `litlen` table gets whole lengths (store_whole_lengths).
bool build_table(const uint8_t* lengths, unsigned n, const CodeShape& shape, uint32_t* table,
                 unsigned capacity, unsigned table_bits, const uint32_t* results,
                 bool litlen = false) {
    if (shape.used <= 1 && shape.left >= 0)
        return build_sparse_table(lengths, shape.used, table, capacity, table_bits, results);
    if (shape.left != 0 || n > kLitlenSymbols) return false;
    // Symbols in canonical order, by length and then by value, after those
    // without a code; each part's symbols of a length follow the earlier
    // parts' ones.
    const unsigned* count = shape.count;
    unsigned place[kParts][kMaxCodeBits + 1];
    unsigned at = 0;
    for (unsigned len = 0; len <= kMaxCodeBits; len++)
        for (unsigned p = 0; p < kParts; p++) {
            place[p][len] = at;
            at += shape.part_count[p][len];
        }
    uint16_t sorted[kLitlenSymbols];
    const unsigned q = part_size(n);
    for (unsigned i = 0; i < q; i++)
        for (unsigned p = 0; p < kParts; p++)
            sorted[place[p][lengths[p * q + i]]++] = uint16_t(p * q + i);
    for (unsigned i = kParts * q; i < n; i++)
        sorted[place[kParts - 1][lengths[i]]++] = uint16_t(i);

    // Codes of one length are consecutive numbers; each is converted on its
    // own, so the stores do not wait on one another.
    const uint16_t* next = sorted + count[0];
    const uint16_t* const end = sorted + n;
    unsigned code = 0; // the next code, most significant bit first
    unsigned len = 1;
    while (count[len] == 0) {
        len++;
        code <<= 1;
    }
    const unsigned shortest = len;
    ShortCodes c;
    unsigned size = 1u << len;
    for (; len <= table_bits; len++, code <<= 1) {
        if (size < (1u << len)) {
            std::memcpy(table + size, table, size * sizeof *table);
            size <<= 1;
        }
        const unsigned begin = unsigned(next - sorted), first_code = code;
        for (const uint16_t* stop = next + count[len]; next < stop; next++, code++)
            table[stream_order(code, len)] = results[*next] + len * kPerCodeBit;
        if (!litlen) continue;
        if (len < table_bits)
            note_short_codes(c, sorted, begin, unsigned(next - sorted), first_code, len, table_bits,
                             len + shortest <= table_bits);
        store_whole_lengths(table, c, sorted, len);
    }
    if (next == end) return true;
    // Longer codes go on through subtables. The codes that share their first
    // table_bits bits follow one another and fill their subtable, so the
    // subtable is as large as the codes from the first one on take to fill.
    const unsigned primary = 1u << table_bits;
    unsigned next_sub = primary;
    unsigned prefix = ~0u, sub_start = 0, sub_bits = 0;
    for (; len <= kMaxCodeBits; len++, code <<= 1) {
        for (unsigned left_of_len = count[len]; left_of_len > 0; left_of_len--, code++) {
            const unsigned sent = stream_order(code, len);
            if ((sent & (primary - 1)) != prefix) {
                prefix = sent & (primary - 1);
                sub_bits = len - table_bits;
                unsigned filled = left_of_len;
                while (filled < (1u << sub_bits)) {
                    if (table_bits + sub_bits >= kMaxCodeBits) return false;
                    sub_bits++;
                    filled = filled * 2 + count[table_bits + sub_bits];
                }
                sub_start = next_sub;
                next_sub += 1u << sub_bits;
                if (next_sub > capacity) return false;
                table[prefix] = sub_start << 16 | kSubtable | sub_bits << 8 | table_bits;
            }
            const unsigned sub_len = len - table_bits;
            const uint32_t e = results[*next++] + sub_len * kPerCodeBit;
            for (unsigned i = sent >> table_bits; i < (1u << sub_bits); i += 1u << sub_len)
                table[sub_start + i] = e;
            if (next == end) return true;
        }
    }
    return false;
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
    build_table(lengths, kLitlenSymbols, code_shape(lengths, kLitlenSymbols), t.litlen,
                1u << kLitlenTableBits, kLitlenTableBits, kResults.litlen, true);
    for (i = 0; i < kDistSymbols + 2; i++)
        lengths[i] = 5;
    build_table(lengths, kDistSymbols + 2, code_shape(lengths, kDistSymbols + 2), t.dist,
                1u << kDistTableBits, kDistTableBits, kResults.dist);
    return t;
}

const FixedTables& fixed_tables() {
    static const FixedTables built = make_fixed_tables(); // once per process
    return built;
}

inline void store64(uint8_t* p, uint64_t v) {
    std::memcpy(p, &v, 8);
}
inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Little-endian word of the eight input bytes at `p`.
inline uint64_t load64_le(const uint8_t* p) {
    uint64_t v = load64(p);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    v = __builtin_bswap64(v);
#endif
    return v;
}

// ORs the eight input bytes at `p` in above the `bitcnt` (below 64) bits
// held, and returns how many of them are now held whole: at least 56 bits
// are held afterwards. Bits above the count are the next input bits already,
// so OR-ing the same bytes in again is harmless, and the bits held stay as
// they are.
inline unsigned refill_word(uint64_t& bitbuf, unsigned& bitcnt, const uint8_t* p) {
    bitbuf |= load64_le(p) << bitcnt;
    const unsigned taken = (63 - bitcnt) >> 3;
    bitcnt |= 56;
    return taken;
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
    if (s.bitcnt < 56 && s.in_nbytes - s.in_pos >= 8) {
        s.in_pos += refill_word(s.bitbuf, s.bitcnt, s.in + s.in_pos);
        return;
    }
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
        e = table[entry_value(e) + ((bitbuf >> table_bits) & mask64(entry_bits(e)))];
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
    if ((*e & kBadSymbol) == kNoCode)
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

// Reads `total` code lengths with the code-length code. While eight bytes
// of input are left, the bit buffer lives in locals and every refill finds
// real input, so a symbol and its repeat count (14 bits at most) need no
// check for the end; the last bytes go through the careful steps.
int read_code_lengths(Inflater& s, const uint32_t* codelen, uint8_t* lengths, unsigned total) {
    static const uint8_t kRepeatBits[3] = {2, 3, 7}, kRepeatBase[3] = {3, 3, 11};
    unsigned index = 0;
    if (s.padding == 0) {
        const uint8_t* in = s.in + s.in_pos;
        const uint8_t* const in_end = s.in + s.in_nbytes;
        uint64_t bitbuf = s.bitbuf;
        unsigned bitcnt = s.bitcnt;
        while (index < total && in_end - in >= 8) {
            in += refill_word(bitbuf, bitcnt, in);
            const uint32_t e = codelen[bitbuf & mask64(kCodelenTableBits)];
            if (e & kNoCode) return INFLATE_NO_MATCHING_CODE;
            bitbuf >>= entry_bits(e);
            bitcnt -= entry_bits(e);
            const unsigned symbol = entry_value(e);
            if (symbol < 16) {
                lengths[index++] = uint8_t(symbol);
                continue;
            }
            if (symbol == 16 && index == 0) return INFLATE_REPEAT_WITHOUT_LENGTH;
            const unsigned nbits = kRepeatBits[symbol - 16];
            const unsigned repeat = unsigned(bitbuf & mask64(nbits)) + kRepeatBase[symbol - 16];
            bitbuf >>= nbits;
            bitcnt -= nbits;
            if (repeat > total - index) return INFLATE_NO_MATCHING_CODE;
            std::memset(lengths + index, symbol == 16 ? lengths[index - 1] : 0, repeat);
            index += repeat;
        }
        s.in_pos = size_t(in - s.in);
        s.bitcnt = bitcnt;
        s.bitbuf = bitbuf & mask64(bitcnt);
    }
    while (index < total) {
        uint32_t e;
        int r = decode_careful(s, codelen, kCodelenTableBits, &e);
        if (r != INFLATE_OK) return r;
        const unsigned symbol = entry_value(e);
        if (symbol < 16) {
            lengths[index++] = uint8_t(symbol);
            continue;
        }
        if (symbol == 16 && index == 0) return INFLATE_REPEAT_WITHOUT_LENGTH;
        unsigned repeat;
        if ((r = get_bits(s, kRepeatBits[symbol - 16], &repeat)) != INFLATE_OK) return r;
        repeat += kRepeatBase[symbol - 16];
        if (repeat > total - index) return INFLATE_NO_MATCHING_CODE;
        std::memset(lengths + index, symbol == 16 ? lengths[index - 1] : 0, repeat);
        index += repeat;
    }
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
    // Three bits each, taken from the buffer as far as one refill reaches.
    for (unsigned i = 0; i < ncode;) {
        refill_careful(s);
        if (real_bits(s) < 3) return INFLATE_INPUT_ENDED;
        const unsigned n = std::min(ncode - i, unsigned(real_bits(s) / 3));
        uint64_t bits = s.bitbuf;
        for (unsigned k = 0; k < n; k++, i++, bits >>= 3)
            lengths[kCodelenOrder[i]] = uint8_t(bits & 7);
        consume(s, 3 * n);
    }
    const CodeShape codelen_shape = code_shape(lengths, kCodelenSymbols);
    if (codelen_shape.left != 0) return INFLATE_BAD_CODELEN_CODE;
    uint32_t codelen[kCodelenTableSize];
    build_table(lengths, kCodelenSymbols, codelen_shape, codelen, kCodelenTableSize,
                kCodelenTableBits, kResults.codelen);

    if ((r = read_code_lengths(s, codelen, lengths, nlen + ndist)) != INFLATE_OK) return r;
    if (lengths[256] == 0) return INFLATE_NO_END_OF_BLOCK;
    const CodeShape litlen = code_shape(lengths, nlen);
    if (!is_usable_code(litlen)) return INFLATE_BAD_LITLEN_CODE;
    const CodeShape dist = code_shape(lengths + nlen, ndist);
    if (!is_usable_code(dist)) return INFLATE_BAD_DISTANCE_CODE;
    if (!build_table(lengths, nlen, litlen, s.litlen, kLitlenTableSize, kLitlenTableBits,
                     kResults.litlen, true))
        return INFLATE_BAD_LITLEN_CODE;
    if (!build_table(lengths + nlen, ndist, dist, s.dist, kDistTableSize, kDistTableBits,
                     kResults.dist))
        return INFLATE_BAD_DISTANCE_CODE;
    return INFLATE_OK;
}

constexpr int kLeftFastLoop = 1;

// Copies a match of `length` bytes from `distance` back, writing at most
// length + kCopySlack bytes. Short matches are the common ones, so the first
// words go without a test of the length.
inline void copy_match(uint8_t* dst, size_t distance, size_t length) {
    const uint8_t* src = dst - distance;
    uint8_t* const end = dst + length;
    if (distance >= 8) {
        // A word never overlaps the one it is copied from; later words
        // read bytes that earlier ones wrote, as the format demands.
        store64(dst, load64(src));
        store64(dst + 8, load64(src + 8));
        store64(dst + 16, load64(src + 16));
        store64(dst + 24, load64(src + 24));
        store64(dst + 32, load64(src + 32));
        dst += 40;
        src += 40;
        while (dst < end) {
            store64(dst, load64(src));
            dst += 8;
            src += 8;
        }
    } else if (distance == 1) {
        const uint64_t v = *src * uint64_t(0x0101010101010101);
        store64(dst, v);
        store64(dst + 8, v);
        store64(dst + 16, v);
        store64(dst + 24, v);
        dst += 32;
        while (dst < end) {
            store64(dst, v);
            dst += 8;
        }
    } else {
        // Each word repeats the pattern correctly for its first `distance`
        // bytes; the next word starts there.
        store64(dst, load64(src));
        dst += distance;
        src += distance;
        do {
            store64(dst, load64(src));
            dst += distance;
            src += distance;
        } while (dst < end);
    }
}

// Decodes while no bound can be hit: at least kFastInMargin bytes of input
// and kFastOutMargin bytes of room at the start of every round. The state
// lives in locals because every byte written through `out` could otherwise
// alias it. Returns kLeftFastLoop, or the block's result. The tail form
// needs kTailOutMargin bytes of room and checks each match against the room.
template <bool kTail> int fast_loop(Inflater& s, const uint32_t* litlen, const uint32_t* dist) {
    const size_t out_margin = kTail ? kTailOutMargin : kFastOutMargin;
    if (s.in_nbytes - s.in_pos < kFastInMargin || s.out_cap - s.out_pos < out_margin)
        return kLeftFastLoop;
    const uint8_t* in = s.in + s.in_pos;
    const uint8_t* const in_last = s.in + s.in_nbytes - kFastInMargin;
    uint8_t* const out_start = s.out;
    uint8_t* out = s.out + s.out_pos;
    uint8_t* const out_end = s.out + s.out_cap;
    uint8_t* const out_last = out_end - out_margin;
    uint64_t bitbuf = s.bitbuf;
    // Only the low byte counts: whole entries are subtracted, and their low
    // byte is the bits they take.
    uint32_t bitcnt = s.bitcnt;
    int result = kLeftFastLoop;

// refill_word spelled out, with a count of which only the low byte counts:
// called here, the function made the compiler keep this loop's registers
// worse, up to 3% slower on text. An entry looked up before stays right.
#define REFILL()                                                                                   \
    do {                                                                                           \
        bitbuf |= load64_le(in) << uint8_t(bitcnt);                                                \
        in += 7 - ((bitcnt >> 3) & 7);                                                             \
        bitcnt |= 56;                                                                              \
    } while (0)
#define CONSUME(e)                                                                                 \
    do {                                                                                           \
        bitbuf >>= uint8_t(e);                                                                     \
        bitcnt -= (e);                                                                             \
    } while (0)
// The value plus the entry's extra bits, which `before` (the buffer before
// the entry was consumed) holds above its code bits. Only distances and
// lengths without their kNeedsExtra come here, whose kind bits are zero:
// bits 8-15 are the code bits.
#define WITH_EXTRA(e, before)                                                                      \
    (size_t((e) >> 16) + size_t(((before)&mask64(uint8_t(e))) >> uint8_t((e) >> 8)))
// The whole length of a length entry without kinds; the literal it may
// carry goes out first (a byte is written either way, and the match copy
// overwrites it), without a branch that good input could not predict.
#define WHOLE_LENGTH(e)                                                                            \
    (*out = uint8_t((e) >> 22), out += (e) >> 30, size_t(((e) >> 16) & kMaxWholeLength))

    // Every round starts with at least 56 bits and the entry of the next
    // symbol looked up. Four literals of 11 bits and the next lookup fit;
    // a length is reached with at least 40 bits (a primary entry of 16, or a
    // refill after literals or a subtable), enough for a distance of 28 bits
    // and the next lookup.
    const uint64_t litlen_mask = mask64(kLitlenTableBits);
    REFILL();
    uint32_t e = litlen[bitbuf & litlen_mask];
// The match of a length (of the consumed entry `e`, `saved` the buffer
// before it), the distance of the entry `d` looked up after it, and the
// copy; leaves the round (break) on a fault.
#define MATCH(length_of_e)                                                                         \
    {                                                                                              \
        const size_t length = (length_of_e);                                                       \
        if (UNLIKELY(d & kExceptional)) {                                                          \
            if (!(d & kSubtable)) {                                                                \
                result = INFLATE_NO_MATCHING_CODE;                                                 \
                break;                                                                             \
            }                                                                                      \
            CONSUME(d);                                                                            \
            d = dist[entry_value(d) + (bitbuf & mask64(entry_bits(d)))];                           \
            if (UNLIKELY(d & kExceptional)) { /* only kNoCode */                                   \
                result = INFLATE_NO_MATCHING_CODE;                                                 \
                break;                                                                             \
            }                                                                                      \
        }                                                                                          \
        saved = bitbuf;                                                                            \
        CONSUME(d);                                                                                \
        const size_t distance = WITH_EXTRA(d, saved);                                              \
        if (UNLIKELY(distance > size_t(out - out_start))) {                                        \
            result = INFLATE_DISTANCE_TOO_FAR;                                                     \
            break;                                                                                 \
        }                                                                                          \
        e = litlen[bitbuf & litlen_mask];                                                          \
        REFILL();                                                                                  \
        if (!kTail || size_t(out_end - out) >= length + kCopySlack) {                              \
            copy_match(out, distance, length);                                                     \
        } else if (length <= size_t(out_end - out)) {                                              \
            const uint8_t* const from = out - distance;                                            \
            for (size_t i = 0; i < length; i++)                                                    \
                out[i] = from[i];                                                                  \
        } else {                                                                                   \
            result = INFLATE_NO_ROOM;                                                              \
            break;                                                                                 \
        }                                                                                          \
        out += length;                                                                             \
    }

    // The match is spelled out twice, after literals and at the start of a
    // round, so that each path keeps its own registers: joined, the compiler
    // swaps the two bit buffers on every match.
    do {
        uint64_t saved = bitbuf;
        CONSUME(e);
        if (e & kLiteral) {
            // Up to four literals per refill.
            uint8_t lit = uint8_t(e >> 16);
            e = litlen[bitbuf & litlen_mask];
            saved = bitbuf;
            CONSUME(e);
            *out++ = lit;
            if (e & kLiteral) {
                lit = uint8_t(e >> 16);
                e = litlen[bitbuf & litlen_mask];
                saved = bitbuf;
                CONSUME(e);
                *out++ = lit;
                if (e & kLiteral) {
                    lit = uint8_t(e >> 16);
                    e = litlen[bitbuf & litlen_mask];
                    saved = bitbuf;
                    CONSUME(e);
                    *out++ = lit;
                    if (e & kLiteral) {
                        lit = uint8_t(e >> 16);
                        e = litlen[bitbuf & litlen_mask];
                        REFILL();
                        *out++ = lit;
                        continue;
                    }
                }
            }
            // The distance's first bits are there still (three literals and
            // a whole length take at most 44 of the 56): looked up before
            // the refill, the lookup does not wait for it. The other
            // lengths are exceptional and look the distance up again.
            uint32_t d = dist[bitbuf & mask64(kDistTableBits)];
            REFILL();
            if (!(e & kExceptional)) {
                MATCH(WHOLE_LENGTH(e));
                continue;
            }
        }
        if (UNLIKELY(e & kExceptional)) {
            if (e & kSubtable) {
                e = litlen[entry_value(e) + (bitbuf & mask64(entry_bits(e)))];
                saved = bitbuf;
                CONSUME(e);
                if (e & kLiteral) {
                    const uint8_t lit = uint8_t(e >> 16);
                    e = litlen[bitbuf & litlen_mask];
                    REFILL();
                    *out++ = lit;
                    continue;
                }
                REFILL();
            }
            if (e & kExceptional) {
                if (e & kNeedsExtra) {
                    uint32_t d = dist[bitbuf & mask64(kDistTableBits)];
                    MATCH(WITH_EXTRA(e & ~kNeedsExtra, saved));
                    continue;
                }
                if ((e & kBadSymbol) == kBadSymbol)
                    result = INFLATE_BAD_LITLEN_SYMBOL;
                else
                    result = (e & kEndBlock) ? INFLATE_OK : INFLATE_NO_MATCHING_CODE;
                break;
            }
        }
        uint32_t d = dist[bitbuf & mask64(kDistTableBits)];
        MATCH(WHOLE_LENGTH(e));
    } while (in <= in_last && out <= out_last);
#undef REFILL
#undef CONSUME
#undef WITH_EXTRA
#undef WHOLE_LENGTH
#undef MATCH
    s.in_pos = size_t(in - s.in);
    s.out_pos = size_t(out - out_start);
    s.bitcnt = uint8_t(bitcnt);
    s.bitbuf = bitbuf & mask64(s.bitcnt);
    return result;
}

int codes_block(Inflater& s, const uint32_t* litlen, const uint32_t* dist) {
    for (;;) {
        int r = fast_loop<false>(s, litlen, dist);
        if (r == kLeftFastLoop) r = fast_loop<true>(s, litlen, dist);
        if (r != kLeftFastLoop) return r;

        // Careful step: one symbol with every check.
        uint32_t e;
        r = decode_careful(s, litlen, kLitlenTableBits, &e);
        if (r != INFLATE_OK) return r;
        if (e & kLiteral) {
            if (s.out_pos == s.out_cap) return INFLATE_NO_ROOM;
            s.out[s.out_pos++] = uint8_t(entry_value(e));
            continue;
        }
        if (e & kWithLiteral) { // decode_careful took the literal's bits only
            if (s.out_pos == s.out_cap) return INFLATE_NO_ROOM;
            s.out[s.out_pos++] = uint8_t(e >> 22);
            continue;
        }
        if ((e & kBadSymbol) == kBadSymbol) return INFLATE_BAD_LITLEN_SYMBOL;
        if (e & kEndBlock) return INFLATE_OK;
        unsigned extra_value;
        if ((r = get_bits(s, entry_extra(e), &extra_value)) != INFLATE_OK) return r;
        size_t length = entry_value(e) + extra_value;
        uint32_t d;
        if ((r = decode_careful(s, dist, kDistTableBits, &d)) != INFLATE_OK) return r;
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
