// The Content-Range reading on any text: whatever it accepts is a range that
// a body can be appended by, and the ranged verdict never takes a part that
// does not start at the byte asked for.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/download_resume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint64_t offset = data[0] * 1000ull;
    uint64_t known = data[1] * 4000ull;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    ContentRange range;
    if (parse_content_range(text.c_str(), &range)) {
        if (range.satisfied && range.last < range.first) abort();
        if (range.satisfied && range.complete != 0 && range.last >= range.complete) abort();
    }
    uint64_t complete = 0;
    if (ranged_answer(206, text.c_str(), offset, known, &complete) == RANGED_ANSWER_CONTINUES) {
        if (!parse_content_range(text.c_str(), &range) || range.first != offset) abort();
        if (known != 0 && complete != known) abort();
    }
    return 0;
}
