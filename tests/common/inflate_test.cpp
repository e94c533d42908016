// inflate_raw on hand-made streams (one per result code and the edge cases of
// the format) and on streams of a real compressor; every result is also
// checked against the bit-at-a-time decoder.
#include "common/inflate.h"
#include "deflate_writer.h"
#include "inflate_oracle.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

namespace {

std::vector<uint8_t> bytes_of(const std::string& s) {
    return {s.begin(), s.end()};
}

// Literal/length lengths: 'a' 1 bit, end of block and length 3 two bits each.
std::vector<uint8_t> small_litlen() {
    std::vector<uint8_t> l(258, 0);
    l['a'] = 1;
    l[256] = 2;
    l[257] = 2;
    return l;
}

// Zero bytes after a stream's last code, so that at least the fast loop's
// input margin follows the header; with kFastRoom of output room (more
// than the longest match and the bytes around it) the codes are then
// decoded by the fast loop, not by the careful step.
std::vector<uint8_t> padded_for_fast_loop(BitWriter w) {
    w.align();
    w.bytes.insert(w.bytes.end(), 32, 0);
    return w.bytes;
}
constexpr size_t kFastRoom = 400;

// 'a' 1 bit, length symbol 276 (59 and 3 extra bits) 2, end of block and
// length 3 three: 'a' with 276 and its extra bits fits a table entry, but
// only the lengths up to 63.
DynamicCodes a_and_long_lengths() {
    std::vector<uint8_t> l(277, 0);
    l['a'] = 1;
    l[276] = 2;
    l[256] = 3;
    l[257] = 3;
    return dynamic_codes(l, {1});
}

// "a" and matches of 63 and 66 from one back: 130 bytes.
const std::string k130a(130, 'a');
BitWriter a_then_63_and_66() {
    DynamicCodes c = a_and_long_lengths();
    BitWriter w;
    c.write_header(w, true);
    c.literal(w, 'a');
    for (unsigned extra : {4, 7}) {
        c.literal(w, 276);
        w.bits(extra, 3);
        c.distance(w, 0);
    }
    c.literal(w, 256);
    return w;
}

// "a"s up to a byte's end after another 'a', length symbol 276 and one of
// its three extra bits: the input ends in the middle of the length.
std::vector<uint8_t> length_cut_after_its_literal() {
    DynamicCodes c = a_and_long_lengths();
    BitWriter w;
    c.write_header(w, true);
    while ((w.bitpos + 1 + 2 + 1) % 8 != 0)
        c.literal(w, 'a');
    c.literal(w, 'a');
    c.literal(w, 276);
    w.bits(1, 1);
    return w.bytes;
}

// "a", then a match of 10 from one back, padded for the fast loop.
std::vector<uint8_t> a_then_ten_more() {
    BitWriter w = final_fixed_block();
    fixed_literal(w, 'a');
    fixed_literal(w, 264); // length 10
    w.code(0, 5);          // distance 1
    fixed_literal(w, 256);
    return padded_for_fast_loop(w);
}

struct StreamCase {
    const char* name;
    std::function<std::vector<uint8_t>()> make;
    size_t capacity;
    int expected;
    const char* output; // expected bytes when the result is 0
};

const StreamCase kStreamCases[] = {
    {"empty input", [] { return std::vector<uint8_t>{}; }, 10, INFLATE_INPUT_ENDED, ""},
    {"stored block", [] { return stored_stream(bytes_of("abc")); }, 3, INFLATE_OK, "abc"},
    {"empty stored block", [] { return stored_stream({}); }, 0, INFLATE_OK, ""},
    {"stored block one byte too many", [] { return stored_stream(bytes_of("abc")); }, 2,
     INFLATE_NO_ROOM, ""},
    {"stored length and complement differ",
     [] { return std::vector<uint8_t>{1, 3, 0, 0xFC, 0xFE, 'a', 'b', 'c'}; }, 3,
     INFLATE_BAD_STORED_BLOCK, ""},
    {"stored data past the input",
     [] { return std::vector<uint8_t>{1, 5, 0, 0xFA, 0xFF, 'a', 'b', 'c'}; }, 5,
     INFLATE_BAD_STORED_BLOCK, ""},
    {"stored header cut short",
     [] {
         return std::vector<uint8_t>{1, 5, 0, 0xFA};
     },
     5, INFLATE_BAD_STORED_BLOCK, ""},
    {"stored block after bits of a fixed block",
     [] {
         BitWriter w;
         block_start(w, false, 1);
         fixed_literal(w, 'x');
         fixed_literal(w, 256);
         block_start(w, true, 0);
         w.align();
         for (uint8_t b : std::vector<uint8_t>{2, 0, 0xFD, 0xFF, 'y', 'z'})
             w.bytes.push_back(b);
         return w.bytes;
     },
     3, INFLATE_OK, "xyz"},
    {"fixed block with a match and trailing input",
     [] {
         BitWriter w = final_fixed_block();
         fixed_literal(w, 'a');
         fixed_literal(w, 'b');
         fixed_literal(w, 258); // length 4
         w.code(1, 5);          // distance 2
         fixed_literal(w, 256);
         w.bytes.push_back(0xFF); // after the final block: ignored
         return w.bytes;
     },
     6, INFLATE_OK, "ababab"},
    {"fixed block one byte too many",
     [] {
         BitWriter w = final_fixed_block();
         fixed_literal(w, 'a');
         fixed_literal(w, 'b');
         fixed_literal(w, 256);
         return w.bytes;
     },
     1, INFLATE_NO_ROOM, ""},
    {"match longer than the room",
     [] {
         BitWriter w = final_fixed_block();
         fixed_literal(w, 'a');
         fixed_literal(w, 258);
         w.code(0, 5);
         fixed_literal(w, 256);
         return w.bytes;
     },
     4, INFLATE_NO_ROOM, ""},
    // With input to spare, the last bytes of the room go through the fast
    // loop's tail, which copies a match that ends near the room's end byte by
    // byte, or refuses one that does not fit.
    {"overlapping match that fills the room exactly", a_then_ten_more, 11, INFLATE_OK,
     "aaaaaaaaaaa"},
    {"overlapping match one byte longer than the room", a_then_ten_more, 10, INFLATE_NO_ROOM, ""},
    // A literal and the length after it may share a table entry; lengths
    // above 63 never do.
    {"lengths of 63 and 66 after a literal", [] { return a_then_63_and_66().bytes; }, 130,
     INFLATE_OK, k130a.c_str()},
    {"lengths of 63 and 66 after a literal in the fast loop",
     [] { return padded_for_fast_loop(a_then_63_and_66()); }, kFastRoom, INFLATE_OK, k130a.c_str()},
    {"room for the literal before a length only", [] { return a_then_63_and_66().bytes; }, 1,
     INFLATE_NO_ROOM, ""},
    {"room for the literal before a length only in the tail loop",
     [] { return padded_for_fast_loop(a_then_63_and_66()); }, 4, INFLATE_NO_ROOM, ""},
    {"input that ends in the extra bits of a length after a literal", length_cut_after_its_literal,
     100, INFLATE_INPUT_ENDED, ""},
    {"fixed block cut short",
     [] {
         BitWriter w = final_fixed_block();
         fixed_literal(w, 'a');
         return w.bytes;
     },
     5, INFLATE_INPUT_ENDED, ""},
    {"literal/length symbol 286",
     [] {
         BitWriter w = final_fixed_block();
         fixed_literal(w, 286);
         w.bits(0, 16);
         return w.bytes;
     },
     5, INFLATE_BAD_LITLEN_SYMBOL, ""},
    {"distance before the output's start",
     [] {
         BitWriter w = final_fixed_block();
         fixed_literal(w, 'a');
         fixed_literal(w, 257);
         w.code(1, 5); // distance 2, one byte produced
         fixed_literal(w, 256);
         return w.bytes;
     },
     10, INFLATE_DISTANCE_TOO_FAR, ""},
    {"literal/length code with no symbol in the fast loop",
     [] {
         std::vector<uint8_t> l(257, 0);
         l[256] = 1; // one code, 0: bit 1 reaches no symbol
         DynamicCodes c = dynamic_codes(l, {0});
         BitWriter w;
         c.write_header(w, true);
         w.bits(1, 1);
         return padded_for_fast_loop(w);
     },
     kFastRoom, INFLATE_NO_MATCHING_CODE, ""},
    {"literal/length code with no symbol in a subtable in the fast loop",
     [] {
         std::vector<uint8_t> l(257, 0);
         l[256] = 12; // one code of twelve zeros: its subtable holds 0 and no code
         DynamicCodes c = dynamic_codes(l, {0});
         BitWriter w;
         c.write_header(w, true);
         w.code(1, 12);
         return padded_for_fast_loop(w);
     },
     kFastRoom, INFLATE_NO_MATCHING_CODE, ""},
    {"literal/length symbol 286 in the fast loop",
     [] {
         BitWriter w = final_fixed_block();
         fixed_literal(w, 'a');
         fixed_literal(w, 286);
         return padded_for_fast_loop(w);
     },
     kFastRoom, INFLATE_BAD_LITLEN_SYMBOL, ""},
    {"fixed distance code 30 in the fast loop",
     [] {
         BitWriter w = final_fixed_block();
         for (char ch : std::string("abcd"))
             fixed_literal(w, ch);
         fixed_literal(w, 257);
         w.code(30, 5);
         return padded_for_fast_loop(w);
     },
     kFastRoom, INFLATE_NO_MATCHING_CODE, ""},
    {"distance code with no symbol in a subtable in the fast loop",
     [] {
         DynamicCodes c = dynamic_codes(small_litlen(), {9}); // one code of nine zeros
         BitWriter w;
         c.write_header(w, true);
         c.literal(w, 'a');
         c.literal(w, 257);
         w.code(1, 9);
         return padded_for_fast_loop(w);
     },
     kFastRoom, INFLATE_NO_MATCHING_CODE, ""},
    {"fixed distance code 30 followed by 15 bits",
     [] {
         BitWriter w = final_fixed_block();
         fixed_literal(w, 'a');
         fixed_literal(w, 257);
         w.code(30, 5);
         w.bits(0, 16);
         return w.bytes;
     },
     10, INFLATE_NO_MATCHING_CODE, ""},
    {"fixed distance code 30 at the end of the input",
     [] {
         BitWriter w = final_fixed_block();
         fixed_literal(w, 'a');
         fixed_literal(w, 257);
         w.code(30, 5);
         return w.bytes;
     },
     10, INFLATE_INPUT_ENDED, ""},
    {"block type 3",
     [] {
         return std::vector<uint8_t>{0x07, 0, 0};
     },
     10, INFLATE_BAD_BLOCK_TYPE, ""},
    {"dynamic block with a single one-bit distance code",
     [] {
         DynamicCodes c = dynamic_codes(small_litlen(), {1});
         BitWriter w;
         c.write_header(w, true);
         c.literal(w, 'a');
         c.literal(w, 257); // length 3
         c.distance(w, 0);  // distance 1
         c.literal(w, 256);
         return w.bytes;
     },
     4, INFLATE_OK, "aaaa"},
    {"dynamic block with no distance codes at all",
     [] {
         DynamicCodes c = dynamic_codes(small_litlen(), {0});
         BitWriter w;
         c.write_header(w, true);
         c.literal(w, 'a');
         c.literal(w, 256);
         return w.bytes;
     },
     1, INFLATE_OK, "a"},
    {"incomplete literal/length code of two codes",
     [] {
         std::vector<uint8_t> l(257, 0);
         l['a'] = 2;
         l[256] = 2;
         DynamicCodes c = dynamic_codes(l, {1});
         BitWriter w;
         c.write_header(w, true);
         c.literal(w, 'a');
         c.literal(w, 256);
         return w.bytes;
     },
     1, INFLATE_BAD_LITLEN_CODE, ""},
    {"over-subscribed literal/length code",
     [] {
         std::vector<uint8_t> l(257, 0);
         l['a'] = 1;
         l['b'] = 1;
         l[256] = 1;
         DynamicCodes c = dynamic_codes(l, {1});
         BitWriter w;
         c.write_header(w, true);
         w.bits(0, 16);
         return w.bytes;
     },
     1, INFLATE_BAD_LITLEN_CODE, ""},
    {"over-subscribed distance code",
     [] {
         DynamicCodes c = dynamic_codes(small_litlen(), {1, 1, 1});
         BitWriter w;
         c.write_header(w, true);
         w.bits(0, 16);
         return w.bytes;
     },
     1, INFLATE_BAD_DISTANCE_CODE, ""},
    {"incomplete distance code of two codes",
     [] {
         DynamicCodes c = dynamic_codes(small_litlen(), {2, 2});
         BitWriter w;
         c.write_header(w, true);
         w.bits(0, 16);
         return w.bytes;
     },
     1, INFLATE_BAD_DISTANCE_CODE, ""},
    {"no code for the end of block",
     [] {
         std::vector<uint8_t> l(257, 0);
         l['a'] = 1;
         l['b'] = 1;
         DynamicCodes c = dynamic_codes(l, {1});
         BitWriter w;
         c.write_header(w, true);
         w.bits(0, 16);
         return w.bytes;
     },
     1, INFLATE_NO_END_OF_BLOCK, ""},
    {"more than 286 literal/length codes",
     [] {
         BitWriter w;
         block_start(w, true, 2);
         dynamic_counts(w, 30, 0, 0);
         w.bits(0, 16);
         return w.bytes;
     },
     1, INFLATE_TOO_MANY_CODES, ""},
    {"more than 30 distance codes",
     [] {
         BitWriter w;
         block_start(w, true, 2);
         dynamic_counts(w, 0, 30, 0);
         w.bits(0, 16);
         return w.bytes;
     },
     1, INFLATE_TOO_MANY_CODES, ""},
    {"incomplete code-length code",
     [] {
         BitWriter w;
         block_start(w, true, 2);
         dynamic_counts(w, 0, 0, 0); // four code-length lengths follow
         w.bits(1, 3);               // 16: one bit
         w.bits(0, 9);               // 17, 18, 0: none
         w.bits(0, 16);
         return w.bytes;
     },
     1, INFLATE_BAD_CODELEN_CODE, ""},
    {"empty code-length code followed by 15 bits",
     [] {
         BitWriter w;
         block_start(w, true, 2);
         dynamic_counts(w, 0, 0, 0);
         w.bits(0, 12); // four code-length lengths, all zero
         w.bits(0, 15);
         return w.bytes;
     },
     1, INFLATE_NO_MATCHING_CODE, ""},
    {"empty code-length code at the end of the input",
     [] {
         BitWriter w;
         block_start(w, true, 2);
         dynamic_counts(w, 0, 0, 0);
         w.bits(0, 12); // four code-length lengths, all zero
         w.bits(0, 8);
         return w.bytes;
     },
     1, INFLATE_INPUT_ENDED, ""},
    {"repeat of the previous length first",
     [] {
         BitWriter h;
         block_start(h, true, 2);
         dynamic_counts(h, 1, 0, 15);
         CodeLengthCode cl;
         cl.write_lengths(h);
         cl.symbol(h, 16);
         h.bits(0, 16);
         return h.bytes;
     },
     1, INFLATE_REPEAT_WITHOUT_LENGTH, ""},
    {"repeat past the declared lengths",
     [] {
         BitWriter h;
         block_start(h, true, 2);
         dynamic_counts(h, 0, 0, 15); // 257 literal/length codes, 1 distance code
         CodeLengthCode cl;
         cl.write_lengths(h);
         cl.symbol(h, 18); // 138 zeros
         h.bits(127, 7);
         cl.symbol(h, 18); // 138 more: 276 > 258
         h.bits(127, 7);
         h.bits(0, 16);
         return h.bytes;
     },
     1, INFLATE_NO_MATCHING_CODE, ""},
};

class StreamCases : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamCases, GivesItsResultLikeTheBitwiseDecoder) {
    const StreamCase& c = GetParam();
    std::vector<uint8_t> in = c.make();
    std::vector<uint8_t> out(c.capacity + 1), ref(c.capacity + 1);
    size_t produced = 99, ref_produced = 99;
    int r = inflate_raw(in.data(), in.size(), out.data(), c.capacity, &produced);
    int ref_r = oracle::inflate(in.data(), in.size(), ref.data(), c.capacity, &ref_produced);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(ref_r, c.expected);
    EXPECT_EQ(produced, ref_produced);
    if (c.expected == INFLATE_OK) {
        EXPECT_EQ(std::string(out.begin(), out.begin() + long(produced)), c.output);
    }
}

INSTANTIATE_TEST_SUITE_P(HandMade, StreamCases, ::testing::ValuesIn(kStreamCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; p++)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

// Streams of Python's zlib (raw deflate, every level and strategy) over data
// that exercises long codes, far distances, runs and incompressible parts.
std::vector<uint8_t> mixed_data(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> d;
    const char* words[] = {"java/lang/", "Object", "<init>", "()V", "\x00\x01", "Code", "String"};
    while (d.size() < n) {
        unsigned pick = rng() % 10;
        if (pick < 5) {
            const char* w = words[rng() % 7];
            size_t len = std::char_traits<char>::length(w);
            if (len == 0) len = 2;
            d.insert(d.end(), w, w + len);
        } else if (pick < 7) {
            for (unsigned i = rng() % 64; i > 0; i--)
                d.push_back(uint8_t(rng()));
        } else if (pick < 8) {
            d.insert(d.end(), rng() % 300, uint8_t(rng()));
        } else if (d.size() > 40000) {
            size_t from = d.size() - 32768 + rng() % 1000;
            for (unsigned i = rng() % 200; i > 0; i--)
                d.push_back(d[from++]);
        }
    }
    d.resize(n);
    return d;
}

bool run_python(const std::string& script, const std::string& in_path,
                const std::string& out_path) {
    std::string cmd = "python3 -c '" + script + "' " + in_path + " " + out_path;
    return std::system(cmd.c_str()) == 0;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::vector<uint8_t> d;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            d.insert(d.end(), buf, buf + n);
        std::fclose(f);
    }
    return d;
}

void write_file(const std::string& path, const std::vector<uint8_t>& d) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(d.data(), 1, d.size(), f);
    std::fclose(f);
}

TEST(InflateRaw, DecodesEveryLevelAndStrategyOfZlib) {
    std::string dir = ::testing::TempDir();
    std::vector<uint8_t> data = mixed_data(300000, 7);
    std::string in_path = dir + "/inflate_in.bin";
    write_file(in_path, data);
    const char* script =
        "import sys, zlib\n"
        "d = open(sys.argv[1], \"rb\").read()\n"
        "with open(sys.argv[2], \"wb\") as f:\n"
        "    for level in range(10):\n"
        "        for strategy in (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_HUFFMAN_ONLY,"
        " zlib.Z_RLE, zlib.Z_FIXED):\n"
        "            c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy)\n"
        "            s = c.compress(d) + c.flush()\n"
        "            f.write(len(s).to_bytes(4, \"little\") + s)\n";
    std::string out_path = dir + "/inflate_streams.bin";
    if (!run_python(script, in_path, out_path))
        GTEST_SKIP() << "python3 with zlib is not available";
    std::vector<uint8_t> streams = read_file(out_path);
    size_t pos = 0, count = 0;
    std::vector<uint8_t> out(data.size());
    while (pos + 4 <= streams.size()) {
        size_t n = streams[pos] | streams[pos + 1] << 8 | streams[pos + 2] << 16 |
                   size_t(streams[pos + 3]) << 24;
        pos += 4;
        ASSERT_LE(pos + n, streams.size());
        size_t produced = 0;
        ASSERT_EQ(inflate_raw(streams.data() + pos, n, out.data(), out.size(), &produced),
                  INFLATE_OK)
            << "stream " << count;
        ASSERT_EQ(produced, data.size());
        ASSERT_TRUE(out == data) << "stream " << count;
        // One byte less room than the stream needs.
        ASSERT_EQ(inflate_raw(streams.data() + pos, n, out.data(), out.size() - 1, &produced),
                  INFLATE_NO_ROOM);
        // Every cut of the input ends early or fails, never succeeds.
        for (size_t cut : {n / 2, n - 1}) {
            int r = inflate_raw(streams.data() + pos, cut, out.data(), out.size(), &produced);
            std::vector<uint8_t> ref(out.size());
            size_t ref_produced;
            EXPECT_EQ(r, oracle::inflate(streams.data() + pos, cut, ref.data(), ref.size(),
                                         &ref_produced));
            EXPECT_NE(r, INFLATE_OK);
        }
        pos += n;
        count++;
    }
    EXPECT_EQ(count, 50u);
}

} // namespace
