// The key=value reader of the policy, the markers and `release` files, against
// a plain reference on any text; plus the swap state line and the version
// text rules on the same bytes. The first input byte picks the capacity, the
// bytes up to the first LF are the key, the rest is the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/java_version.h"
#include "common/key_value_text.h"
#include "common/swap_state.h"

namespace {

// The rules written out the obvious way.
bool reference(const std::string& text, const std::string& key, size_t capacity,
               std::string* value) {
    bool found = false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (!key.empty() && line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
            line[key.size()] == '=') {
            *value = line.substr(key.size() + 1, capacity - 1);
            found = true;
        }
        start = end + 1;
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t capacity = 1 + data[0] % 200;
    std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    rest = rest.substr(0, strlen(rest.c_str())); // a NUL ends the text
    size_t lf = rest.find('\n');
    std::string key = lf == std::string::npos ? rest : rest.substr(0, lf);
    std::string text = lf == std::string::npos ? std::string() : rest.substr(lf + 1);

    char* value = static_cast<char*>(malloc(capacity));
    memset(value, 'u', capacity);
    bool found = find_key_value(text.c_str(), key.c_str(), value, capacity);
    std::string expected;
    if (found != reference(text, key, capacity, &expected)) abort();
    if (found && expected != std::string(value)) abort();
    free(value);

    SwapState state;
    parse_swap_state(text.c_str(), &state);
    if (strlen(state.replaced_release) > 127 || strlen(state.new_release) > 127) abort();
    char line[SWAP_LINE_CAPACITY];
    size_t n = format_swap_state(&state, line);
    if (n != strlen(line) || n >= SWAP_LINE_CAPACITY) abort();
    if (state.replaced_release[0] && state.new_release[0]) {
        SwapState back;
        parse_swap_state(line, &back);
        if (strcmp(back.replaced_release, state.replaced_release) != 0 ||
            strcmp(back.new_release, state.new_release) != 0 ||
            back.start_count != state.start_count)
            abort();
    }

    const char* version = find_version_in_probe_output(text.c_str());
    if (version && *version != '"') abort();
    (void)feature_version_from_text(text.c_str());
    return 0;
}
