#include "common/json_scan.h"

#include "common/utf8_scan.h"

#include <cstdint>
#include <cstring>

namespace {

bool is_ascii_space(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Length of the white space that starts at pos, 0 when none; -1 when the Windows form must stop.
int space_at(std::string_view text, size_t pos, JsonSpace space) {
    if (is_ascii_space(text[pos])) return 1;
    if (space == JsonSpace::ascii) {
        unsigned char c = static_cast<unsigned char>(text[pos]);
        return c >= 0x09 && c <= 0x20 ? -1 : 0;
    }
    return static_cast<int>(
        utf8_space_length(reinterpret_cast<const uint8_t*>(text.data()) + pos, text.size() - pos));
}

// Skips white space from pos; returns false when the Windows form's stop rule applies.
bool skip_space(std::string_view text, size_t* pos, JsonSpace space, bool may_stop) {
    while (*pos < text.size()) {
        int length = space_at(text, *pos, space);
        if (length < 0) {
            if (may_stop) return false;
            break;
        }
        if (length == 0) break;
        *pos += static_cast<size_t>(length);
    }
    return true;
}

// Position of the first occurrence of key enclosed in double quotes.
size_t find_quoted(std::string_view text, std::string_view key) {
    for (size_t pos = text.find('"'); pos != std::string_view::npos;
         pos = text.find('"', pos + 1)) {
        if (text.size() - pos < key.size() + 2) break;
        // Compared as a view, not with compare(pos, ...): its range check, which the
        // test above makes needless, would link the runtime's exception code.
        if (std::string_view(text.data() + pos + 1, key.size()) == key &&
            text[pos + 1 + key.size()] == '"')
            return pos;
    }
    return std::string_view::npos;
}

} // namespace

bool json_find_value_span(std::string_view text, std::string_view key, JsonSpace space,
                          size_t* value_offset, size_t* value_nbytes) {
    *value_offset = 0;
    *value_nbytes = 0;
    size_t pos = find_quoted(text, key);
    if (pos == std::string_view::npos) return false;
    // Only the first occurrence counts, also when it stands inside a string value.
    pos += key.size() + 2;
    if (!skip_space(text, &pos, space, true)) return false;
    if (pos >= text.size() || text[pos] != ':') return false;
    pos++;
    // After the colon nothing stops the search: a control byte there is simply no value.
    skip_space(text, &pos, space, false);
    if (pos >= text.size()) return false;

    size_t begin = pos;
    size_t end = pos;
    if (text[pos] == '"') {
        begin = pos + 1;
        size_t quote = text.find('"', begin);
        end = quote == std::string_view::npos ? text.size() : quote;
    } else {
        while (end < text.size() && text[end] >= '0' && text[end] <= '9')
            end++;
    }
    *value_offset = begin;
    *value_nbytes = end - begin;
    return end > begin;
}

bool json_find_value(const char* text, size_t text_nbytes, const char* key, char* value,
                     size_t value_capacity) {
    if (value_capacity == 0) return false;
    value[0] = '\0';
    size_t key_nbytes = std::strlen(key);
    if (key_nbytes > kJsonKeyMaxBytes) return false;
    // The answer is a C string here: its first NUL byte ends it, so no value holds one.
    const void* nul = std::memchr(text, '\0', text_nbytes);
    if (nul) text_nbytes = static_cast<size_t>(static_cast<const char*>(nul) - text);
    size_t offset;
    size_t nbytes;
    if (!json_find_value_span(std::string_view(text, text_nbytes),
                              std::string_view(key, key_nbytes), JsonSpace::ascii, &offset,
                              &nbytes))
        return false;
    if (nbytes > value_capacity - 1) nbytes = value_capacity - 1;
    std::memcpy(value, text + offset, nbytes);
    value[nbytes] = '\0';
    return nbytes > 0;
}

bool find_package_object(std::string_view text, size_t* object_offset, size_t* object_nbytes) {
    *object_offset = 0;
    *object_nbytes = 0;
    constexpr std::string_view kPackage = "\"package\"";
    size_t package = text.find(kPackage);
    if (package == std::string_view::npos) return false;
    size_t open = text.find('{', package + kPackage.size());
    if (open == std::string_view::npos) return false;
    size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) return false;
    *object_offset = open + 1;
    *object_nbytes = close - open - 1;
    return true;
}
