#include "common/bounded_text.h"

#include <climits>
#include <cstring>

BoundedText bounded_text(char* data, size_t capacity) {
    if (capacity > 0) data[0] = '\0';
    return BoundedText{data, capacity, 0};
}

size_t text_held(const BoundedText& out) {
    if (out.capacity == 0) return 0;
    return out.nbytes < out.capacity ? out.nbytes : out.capacity - 1;
}

void text_put(BoundedText* out, std::string_view text) {
    size_t held = text_held(*out);
    if (out->capacity > 0) {
        size_t room = out->capacity - 1 - held;
        size_t n = text.size() < room ? text.size() : room;
        // An empty view may have no data at all, which memcpy must not be given.
        if (n > 0) memcpy(out->data + held, text.data(), n);
        out->data[held + n] = '\0';
    }
    out->nbytes += text.size();
}

void text_put_int(BoundedText* out, int value) {
    // A sign and the ten digits of 2^31.
    static_assert(INT_MAX <= 2147483647, "an int has at most ten digits");
    char digits[11];
    size_t begin = sizeof digits;
    // The magnitude as unsigned, so that INT_MIN has one too.
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        digits[--begin] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) digits[--begin] = '-';
    text_put(out, std::string_view(digits + begin, sizeof digits - begin));
}
