// The key=value file reader of the macOS launcher: its settings file, the
// Java policy file and the own-Java marker.
#pragma once

#include <string>
#include <vector>

struct KeyValueEntry {
    std::string key;   // trimmed, lower-cased
    std::string value; // trimmed; may hold further "="
};

using KeyValueList = std::vector<KeyValueEntry>;

// Every key=value line of the text, in file order, duplicates kept. Text that
// is not valid UTF-8 gives an empty list.
KeyValueList parse_key_value_text(const std::string& text);

// parse_key_value_text of the file; a missing or unreadable file gives an
// empty list, without a report.
KeyValueList read_key_value_list(const std::string& path);

// The value of the last entry with exactly this key (keys are lower case);
// empty when absent. Callers treat empty as not set.
std::string lookup_key(const KeyValueList& list, const std::string& key);
