// Raw DEFLATE (RFC 1951) into a caller's buffer of known size.
#pragma once

#include <cstddef>
#include <cstdint>

// Results of inflate_raw. -1 and -3 say that input or room ran out (-3 is
// what a stream longer than its entry gives); every other code is bad data.
enum InflateResult : int {
    INFLATE_OK = 0,
    INFLATE_INPUT_ENDED = -1,
    INFLATE_BAD_STORED_BLOCK = -2,      // length and complement differ, or data past the input
    INFLATE_NO_ROOM = -3,               // output would grow beyond its capacity
    INFLATE_BAD_LITLEN_SYMBOL = -4,     // literal/length symbol 286 or 287
    INFLATE_BAD_DISTANCE_SYMBOL = -5,   // never returned: distance symbols 30 and 31 get no
                                        // code (-10, or -1 at the end of the input); the
                                        // number stays so that the others keep theirs
    INFLATE_DISTANCE_TOO_FAR = -6,      // reaches before the start of the output
    INFLATE_TOO_MANY_CODES = -7,        // more than 286 literal/length or 30 distance codes
    INFLATE_BAD_CODELEN_CODE = -8,      // code-length code over-subscribed or incomplete
    INFLATE_REPEAT_WITHOUT_LENGTH = -9, // code 16 before any length
    INFLATE_NO_MATCHING_CODE = -10,     // 15 bits match no code, or a repeat past the lengths
    INFLATE_NO_END_OF_BLOCK = -11,      // symbol 256 has no code
    INFLATE_BAD_LITLEN_CODE = -12,      // over-subscribed, or incomplete with more than one code
    INFLATE_BAD_DISTANCE_CODE = -13,    // over-subscribed, or incomplete with more than one code
    INFLATE_BAD_BLOCK_TYPE = -14,       // block type 3
};

// Decodes blocks up to the one marked final; input after it is ignored.
// Every input gives the same bytes and the same result as decoding the
// canonical codes one bit at a time would. *out_nbytes_ret receives the
// number of bytes produced (on failure: those produced before it); bytes of
// the buffer beyond that number may have been overwritten.
int inflate_raw(const uint8_t* in, size_t in_nbytes, uint8_t* out, size_t out_nbytes_avail,
                size_t* out_nbytes_ret);
