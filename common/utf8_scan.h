// UTF-8 scanning for texts that arrive from outside: validity and Unicode white space.
#pragma once

#include <cstddef>
#include <cstdint>

// Byte length of the white-space character (Unicode White_Space property) that starts at text,
// or 0 when the bytes there are no white space or no well-formed UTF-8.
size_t utf8_space_length(const uint8_t* text, size_t text_nbytes);

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF, no cut-off sequence at the end.
bool utf8_is_valid(const uint8_t* text, size_t text_nbytes);
