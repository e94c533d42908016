#include "common/armor.h"

#include "common/utf8_scan.h"

#include <cstring>

namespace {

constexpr char kHeaderLine[] = "-----BEGIN PGP SIGNATURE-----";
constexpr size_t kHeaderLineNbytes = sizeof kHeaderLine - 1;
static_assert(kHeaderLineNbytes == 29, "the armor header line for a signature");

struct Line {
    size_t begin; // first byte
    size_t end;   // one past the last byte, line feed excluded
    size_t next;  // where the following line starts
};

// The line that starts at pos, which must be before the end of the data.
Line line_at(const uint8_t* data, size_t nbytes, size_t pos) {
    const void* feed = std::memchr(data + pos, '\n', nbytes - pos);
    size_t end = feed ? static_cast<size_t>(static_cast<const uint8_t*>(feed) - data) : nbytes;
    return Line{pos, end, feed ? end + 1 : nbytes};
}

bool is_ascii_blank(uint8_t c) {
    return c == '\t' || c == '\r' || c == ' ';
}

// Both forms: only tabs, carriage returns and spaces, or nothing; with line_rules any white
// space.
bool is_blank_line(const uint8_t* data, Line line, ArmorRules rules) {
    size_t i = line.begin;
    while (i < line.end) {
        if (is_ascii_blank(data[i])) {
            i++;
            continue;
        }
        size_t space =
            rules == ArmorRules::line_rules ? utf8_space_length(data + i, line.end - i) : 0;
        if (space == 0) return false;
        i += space;
    }
    return true;
}

// End of the line once trailing white space is taken off.
size_t trimmed_end(const uint8_t* data, Line line) {
    size_t end = line.begin;
    size_t i = line.begin;
    while (i < line.end) {
        size_t space = utf8_space_length(data + i, line.end - i);
        if (space == 0) {
            i++;
            end = i;
        } else {
            i += space;
        }
    }
    return end;
}

bool starts_with(const uint8_t* data, Line line, const char* prefix) {
    size_t n = std::strlen(prefix);
    return line.end - line.begin >= n && std::memcmp(data + line.begin, prefix, n) == 0;
}

int base64_value(uint8_t c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Base64 without structure: every alphabet byte adds six bits, everything else is passed over,
// and bits left over at the end are dropped.
struct Base64Decoder {
    uint8_t* out;
    size_t out_nbytes = 0;
    uint32_t bits = 0;
    int bit_count = 0;

    // Returns false when the output would grow past kSignaturePacketMaxBytes.
    bool feed(const uint8_t* data, size_t begin, size_t end) {
        for (size_t i = begin; i < end; i++) {
            int value = base64_value(data[i]);
            if (value < 0) continue;
            bits = (bits << 6) | static_cast<uint32_t>(value);
            bit_count += 6;
            if (bit_count >= 8) {
                bit_count -= 8;
                if (out_nbytes == kSignaturePacketMaxBytes) return false;
                out[out_nbytes++] = static_cast<uint8_t>(bits >> bit_count);
                bits &= (1u << bit_count) - 1;
            }
        }
        return true;
    }
};

bool refuse(SignatureReason* reason, SignatureRefusal refusal) {
    *reason = SignatureReason{};
    reason->refusal = refusal;
    return false;
}

// Finds the armor header line; false when there is none, else *after is where
// the line after it starts.
bool find_header(const uint8_t* file, size_t nbytes, ArmorRules rules, size_t* after) {
    if (rules == ArmorRules::byte_search) {
        for (size_t i = 0; i + kHeaderLineNbytes <= nbytes; i++) {
            if (std::memcmp(file + i, kHeaderLine, kHeaderLineNbytes) == 0) {
                *after = line_at(file, nbytes, i).next;
                return true;
            }
        }
        return false;
    }
    for (size_t pos = 0; pos < nbytes;) {
        Line line = line_at(file, nbytes, pos);
        if (trimmed_end(file, line) - line.begin == kHeaderLineNbytes &&
            std::memcmp(file + line.begin, kHeaderLine, kHeaderLineNbytes) == 0) {
            *after = line.next;
            return true;
        }
        pos = line.next;
    }
    return false;
}

} // namespace

bool unwrap_signature_file(const uint8_t* file, size_t file_nbytes, ArmorRules rules,
                           uint8_t* packet, size_t* packet_nbytes, SignatureReason* reason) {
    *packet_nbytes = 0;
    if (file_nbytes > kSignatureFileMaxBytes)
        return refuse(reason, SignatureRefusal::file_too_large);
    if (file_nbytes < 5 || std::memcmp(file, "-----", 5) != 0) {
        if (file_nbytes != 0) std::memcpy(packet, file, file_nbytes);
        *packet_nbytes = file_nbytes;
        *reason = SignatureReason{};
        return true;
    }

    const bool lines = rules == ArmorRules::line_rules;
    if (lines && !utf8_is_valid(file, file_nbytes))
        return refuse(reason, SignatureRefusal::not_a_packet);

    size_t pos = 0;
    if (!find_header(file, file_nbytes, rules, &pos))
        return refuse(reason,
                      lines ? SignatureRefusal::not_a_packet : SignatureRefusal::not_a_signature);

    // Armor headers (Version, Comment, ...) end at the first blank line. Without one, the
    // Windows form skips the rest of the file and then finds too little to decode.
    bool blank_found = false;
    while (pos < file_nbytes && !blank_found) {
        Line line = line_at(file, file_nbytes, pos);
        blank_found = is_blank_line(file, line, rules);
        pos = line.next;
    }
    if (lines && !blank_found) return refuse(reason, SignatureRefusal::not_a_packet);

    // The armor checksum line ("=...") and the tail line end the body; the checksum is not
    // verified, since the signature itself is.
    Base64Decoder decoder{packet};
    while (pos < file_nbytes) {
        Line line = line_at(file, file_nbytes, pos);
        if (starts_with(file, line, "=") || starts_with(file, line, lines ? "-----" : "-")) break;
        if (!decoder.feed(file, line.begin, line.end))
            return refuse(reason, lines ? SignatureRefusal::not_a_packet
                                        : SignatureRefusal::not_a_signature);
        pos = line.next;
    }
    *packet_nbytes = decoder.out_nbytes;
    *reason = SignatureReason{};
    return true;
}
