// The std::string form of a BoundedText writer, for the macOS launcher and the
// tests: a counting pass gives the length, a second pass writes the bytes.
#pragma once

#include <string>

#include "common/bounded_text.h"

template <typename Write> std::string bounded_text_string(const Write& write) {
    BoundedText count = bounded_text(nullptr, 0);
    write(&count);
    std::string text(count.nbytes + 1, '\0');
    BoundedText out = bounded_text(&text[0], text.size());
    write(&out);
    text.resize(count.nbytes);
    return text;
}
