// The small textual JSON lookup of the Adoptium answers. It is not a JSON parser: it takes the
// first occurrence of a quoted key anywhere in the text and reads the string or the run of digits
// after its colon, so that both launchers accept and refuse the same answers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The white space allowed around the colon.
enum class JsonSpace {
    // Windows: tab, line feed, carriage return and space; any other byte from 0x09 to 0x20
    // before the colon ends the search.
    ascii,
    // macOS: any Unicode white space, nothing stops the search.
    unicode,
};

// Finds the value of key and gives where it lies in text (without its quotes). Returns whether
// the value is not empty. No escapes are interpreted: a backslash stays, and the next double
// quote ends a string. Anything other than a string or digits (a sign, true, null, an object)
// gives an empty value.
bool json_find_value_span(std::string_view text, std::string_view key, JsonSpace space,
                          size_t* value_offset, size_t* value_nbytes);

// Windows form: keys of at most kJsonKeyMaxBytes, the text ends at its first NUL byte, the value
// is cut to value_capacity - 1 bytes and NUL-terminated. Returns whether the (cut) value is not
// empty.
constexpr size_t kJsonKeyMaxBytes = 61;
bool json_find_value(const char* text, size_t text_nbytes, const char* key, char* value,
                     size_t value_capacity);

// macOS form: no capacities. Returns whether a value was found; value is empty otherwise
// (json_scan_string.cpp).
bool json_find_value(std::string_view text, std::string_view key, std::string* value);

// The package object of an asset answer: from the first '{' after the first "package" (quotes
// included) up to the first '}' after that. Nesting is not followed, so a nested object ends it.
// Sets where the text between the two braces lies; returns false when any of the three is missing.
bool find_package_object(std::string_view text, size_t* object_offset, size_t* object_nbytes);
