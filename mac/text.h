// Text helpers of the macOS launcher: message templates with {} slots, UTF-8
// checks, Unicode white space and lower-casing, line splitting.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// Fills each "{}" of the template with the next slot, in order. Slots past
// the last "{}" are dropped; a "{}" without a slot stays as it is.
std::string format_message(const char* template_text, std::initializer_list<std::string> slots);

bool is_valid_utf8(const std::string& bytes);

// The bytes as UTF-8 text, each invalid byte replaced by U+FFFD.
std::string to_valid_utf8(const std::string& bytes);

// "<description> (os error <n>)" for an errno value.
std::string os_error_text(int error_number);

bool is_unicode_space(uint32_t code_point);

// Both ends stripped of Unicode white space. The text must be valid UTF-8.
std::string trim_unicode_space(const std::string& text);

// Lower-cased code point by code point. The text must be valid UTF-8.
std::string lowercase_text(const std::string& text);

// Lines split at line feeds, one trailing carriage return dropped from each.
// A last line without a line feed counts; a final line feed adds no line.
std::vector<std::string> split_lines(const std::string& text);

// Decodes the UTF-8 sequence at text[pos]; advances pos. False at an invalid
// sequence (pos then moves by one byte).
bool next_code_point(const std::string& text, size_t& pos, uint32_t& code_point);

void append_utf8(std::string& out, uint32_t code_point);
