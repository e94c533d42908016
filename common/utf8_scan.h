// UTF-8 scanning for texts that arrive from outside: validity and Unicode white space.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes the character at text: its byte length, or 0 for malformed UTF-8 or no bytes.
size_t utf8_decode(const uint8_t* text, size_t text_nbytes, uint32_t* code_point);

// Whether the code point has the Unicode White_Space property.
bool is_unicode_white_space(uint32_t code_point);

// Byte length of the white-space character (Unicode White_Space property) that starts at text,
// or 0 when the bytes there are no white space or no well-formed UTF-8.
size_t utf8_space_length(const uint8_t* text, size_t text_nbytes);

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no cut-off sequence at the end.
bool utf8_is_valid(const uint8_t* text, size_t text_nbytes);
