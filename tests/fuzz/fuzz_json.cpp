// Both JSON scan forms and the package object on any text. Input: the key's length, the Windows
// capacity, the key, then the text.
#include "common/json_scan.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t key_nbytes = data[0] % 72;
    size_t capacity = data[1];
    data += 2, size -= 2;
    if (key_nbytes > size) return 0;
    std::string key(reinterpret_cast<const char*>(data), key_nbytes);
    std::string_view text(reinterpret_cast<const char*>(data) + key_nbytes, size - key_nbytes);

    for (JsonSpace space : {JsonSpace::ascii, JsonSpace::unicode}) {
        size_t offset = 0, nbytes = 0;
        bool found = json_find_value_span(text, key, space, &offset, &nbytes);
        if (found != (nbytes > 0) || offset > text.size() || nbytes > text.size() - offset)
            std::abort();
    }

    std::string mac;
    bool mac_found = json_find_value(text, key, &mac);
    // The Windows form's output lives in a buffer of exactly its capacity.
    char* value = static_cast<char*>(std::malloc(capacity ? capacity : 1));
    bool windows_found = json_find_value(text.data(), text.size(), key.c_str(), value, capacity);
    if (windows_found) {
        size_t length = std::strlen(value);
        if (length == 0 || length >= capacity) std::abort();
        // Whatever the Windows form finds, the macOS form finds too (its white space includes
        // the Windows one), uncut.
        if (key.find('\0') == std::string::npos &&
            (!mac_found || mac.compare(0, length, value, length) != 0))
            std::abort();
    }
    std::free(value);

    size_t offset = 0, nbytes = 0;
    if (find_package_object(text, &offset, &nbytes)) {
        if (offset == 0 || offset + nbytes >= text.size() || text[offset - 1] != '{' ||
            text[offset + nbytes] != '}' || text.substr(offset, nbytes).find('}') != text.npos)
            std::abort();
    }
    return 0;
}
