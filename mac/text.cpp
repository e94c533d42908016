#include "mac/text.h"

#include "common/utf8_scan.h"
#include "mac/platform.h"

#include <cstring>

std::string format_message(const char* template_text, std::initializer_list<std::string> slots) {
    std::string out;
    auto slot = slots.begin();
    for (const char* p = template_text; *p; ++p) {
        if (p[0] == '{' && p[1] == '}' && slot != slots.end()) {
            out += *slot++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool next_code_point(const std::string& text, size_t& pos, uint32_t& code_point) {
    size_t length = utf8_decode(reinterpret_cast<const uint8_t*>(text.data()) + pos,
                                text.size() - pos, &code_point);
    pos += length == 0 ? 1 : length;
    return length != 0;
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool is_valid_utf8(const std::string& bytes) {
    return utf8_is_valid(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string to_valid_utf8(const std::string& bytes) {
    std::string out;
    size_t pos = 0;
    uint32_t cp;
    while (pos < bytes.size()) {
        size_t start = pos;
        if (next_code_point(bytes, pos, cp))
            out.append(bytes, start, pos - start);
        else
            append_utf8(out, 0xFFFD);
    }
    return out;
}

std::string os_error_text(int error_number) {
    return std::string(strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

bool is_unicode_space(uint32_t cp) {
    return is_unicode_white_space(cp);
}

std::string trim_unicode_space(const std::string& text) {
    size_t begin = text.size();
    size_t end = 0;
    size_t pos = 0;
    uint32_t cp;
    while (pos < text.size()) {
        size_t start = pos;
        bool valid = next_code_point(text, pos, cp);
        if (!valid || !is_unicode_space(cp)) {
            if (begin == text.size()) begin = start;
            end = pos;
        }
    }
    return begin < end ? text.substr(begin, end - begin) : std::string();
}

std::string lowercase_text(const std::string& text) {
    std::string out;
    size_t pos = 0;
    uint32_t cp;
    while (pos < text.size()) {
        size_t start = pos;
        if (!next_code_point(text, pos, cp)) {
            out.append(text, start, pos - start);
            continue;
        }
        if (cp < 0x80)
            cp = (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
        else
            cp = platform_lowercase(cp);
        append_utf8(out, cp);
    }
    return out;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
