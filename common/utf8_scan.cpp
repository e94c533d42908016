#include "common/utf8_scan.h"

size_t utf8_decode(const uint8_t* text, size_t text_nbytes, uint32_t* code_point) {
    if (text_nbytes == 0) return 0;
    uint8_t lead = text[0];
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    }
    size_t length;
    uint32_t value;
    uint32_t lowest;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (text_nbytes < length) return 0;
    for (size_t i = 1; i < length; i++) {
        if ((text[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (text[i] & 0x3F);
    }
    if (value < lowest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code_point = value;
    return length;
}

bool is_unicode_white_space(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

size_t utf8_space_length(const uint8_t* text, size_t text_nbytes) {
    uint32_t c = 0;
    size_t length = utf8_decode(text, text_nbytes, &c);
    return length != 0 && is_unicode_white_space(c) ? length : 0;
}

bool utf8_is_valid(const uint8_t* text, size_t text_nbytes) {
    size_t i = 0;
    while (i < text_nbytes) {
        uint32_t c;
        size_t length = utf8_decode(text + i, text_nbytes - i, &c);
        if (length == 0) return false;
        i += length;
    }
    return true;
}
