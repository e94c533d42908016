#include "mac/key_value.h"

#include "mac/files.h"
#include "mac/text.h"

KeyValueList parse_key_value_text(const std::string& text) {
    KeyValueList list;
    if (!is_valid_utf8(text)) return list;
    // A leading byte order mark is not skipped: it stays in the first key.
    for (const std::string& raw : split_lines(text)) {
        std::string line = trim_unicode_space(raw);
        if (line.empty() || line[0] == '#') continue;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        list.push_back({lowercase_text(trim_unicode_space(line.substr(0, equals))),
                        trim_unicode_space(line.substr(equals + 1))});
    }
    return list;
}

KeyValueList read_key_value_list(const std::string& path) {
    std::string text;
    if (!read_whole_file(path, text)) return {};
    return parse_key_value_text(text);
}

std::string lookup_key(const KeyValueList& list, const std::string& key) {
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->key == key) return it->value;
    return std::string();
}
