// The macOS form of the lookup, apart from json_scan.cpp so that a program
// using the bounded form links no std::string code.
#include "common/json_scan.h"

bool json_find_value(std::string_view text, std::string_view key, std::string* value) {
    size_t offset;
    size_t nbytes;
    bool found = json_find_value_span(text, key, JsonSpace::unicode, &offset, &nbytes);
    value->assign(found ? text.substr(offset, nbytes) : std::string_view());
    return found;
}
