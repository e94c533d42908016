// The macOS launcher's readers of outside text: the key=value files, a Java
// home's release file, java_params and the memory setting.
#include "mac/java_discovery.h"
#include "mac/jvm_start.h"
#include "mac/key_value.h"
#include "mac/text.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);

    KeyValueList list = parse_key_value_text(input);
    for (const KeyValueEntry& entry : list) {
        // Entries are trimmed, and a key never holds the separator.
        if (entry.key.find('=') != std::string::npos) abort();
        if (trim_unicode_space(entry.value) != entry.value) abort();
    }
    if (!list.empty() && lookup_key(list, list.back().key) != list.back().value) abort();

    parse_release_feature(input);

    std::string text = to_valid_utf8(input);
    if (!is_valid_utf8(text)) abort();
    for (const std::string& option : split_java_params(text))
        if (option.find('"') != std::string::npos) abort();

    std::string memory = memory_option_for(text, 16ull << 30, true);
    if (!memory.empty() && (memory.compare(0, 4, "-Xmx") != 0 || memory.back() != 'm')) abort();
    return 0;
}
