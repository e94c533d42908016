#include "common/utf8_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const uint8_t* bytes_of(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(Utf8Scan, Validity) {
    struct {
        const char* name;
        std::string text;
        bool valid;
    } table[] = {
        {"ascii", "-----BEGIN", true},
        {"two, three and four bytes", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", true},
        {"highest code point", "\xf4\x8f\xbf\xbf", true},
        {"above U+10FFFF", "\xf4\x90\x80\x80", false},
        {"overlong slash", "\xc0\xaf", false},
        {"overlong three bytes", "\xe0\x80\xaf", false},
        {"surrogate", "\xed\xa0\x80", false},
        {"lone continuation byte", "a\x80", false},
        {"cut off at the end", "a\xe2\x82", false},
        {"lead byte 0xff", "\xff", false},
        {"empty", "", true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(utf8_is_valid(bytes_of(row.text), row.text.size()), row.valid);
    }
}

TEST(Utf8Scan, WhiteSpaceLength) {
    struct {
        std::string text;
        size_t length;
    } table[] = {
        {" x", 1},
        {"\t", 1},
        {"\v", 1},
        {"\f", 1},
        {"\x1f", 0},
        {"x", 0},
        {"\xc2\x85", 2},
        {"\xc2\xa0", 2},
        {"\xe1\x9a\x80", 3},
        {"\xe2\x80\x80", 3},
        {"\xe2\x80\x8a", 3},
        {"\xe2\x80\x8b", 0}, // zero width space is no white space
        {"\xe2\x80\xa8", 3},
        {"\xe2\x80\xaf", 3},
        {"\xe3\x80\x80", 3},
        {"\xe3\x80", 0}, // cut off
        {"", 0},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(utf8_space_length(bytes_of(row.text), row.text.size()), row.length);
    }
}

} // namespace
