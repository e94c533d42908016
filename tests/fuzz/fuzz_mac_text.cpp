// The macOS launcher's readers of outside text: the key=value files, a Java
// home's release file, the Java.swap line, java_params and the memory setting.
#include "common/swap_state.h"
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

    // The swap line's fields lie in the text, hold no white space, and read
    // back the same from the line written of them.
    SwapFields fields = read_swap_fields(text, SwapLineForm::words);
    for (std::string_view field : {fields.replaced_release, fields.new_release}) {
        if (!field.empty() &&
            (field.data() < text.data() || field.data() + field.size() > text.data() + text.size()))
            abort();
        if (trim_unicode_space(std::string(field)) != field) abort();
    }
    if (fields.start_count < 0) abort();
    if (!fields.new_release.empty()) {
        std::string line =
            swap_state_line(fields.replaced_release, fields.new_release, fields.start_count);
        SwapFields back = read_swap_fields(line, SwapLineForm::words);
        if (back.replaced_release != fields.replaced_release ||
            back.new_release != fields.new_release || back.start_count != fields.start_count)
            abort();
    }

    std::string memory = memory_option_for(text, 16ull << 30, true);
    if (!memory.empty() && (memory.compare(0, 4, "-Xmx") != 0 || memory.back() != 'm')) abort();
    if (memory == "-Xmx0m") abort();
    return 0;
}
