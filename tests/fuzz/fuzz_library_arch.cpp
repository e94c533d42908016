// The header reading of shared libraries (Mach-O thin and universal, ELF) on
// any bytes, at the exact size given so that a read past the end shows. A
// shorter prefix of the same bytes may only lose the verdict, never change it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/library_arch.h"

namespace {

bool same(const LibraryProcessors& a, const LibraryProcessors& b) {
    if (a.verdict != b.verdict || a.nnamed != b.nnamed) return false;
    for (size_t i = 0; i < a.nnamed && i < LIBRARY_MAX_NAMED_PROCESSORS; ++i)
        if (a.named[i] != b.named[i]) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    uint32_t own;
    memcpy(&own, data, 4);
    std::vector<unsigned char> bytes(data + 4, data + size);
    for (LibraryFormat format : {LibraryFormat::mach_o, LibraryFormat::elf}) {
        LibraryProcessors whole = library_processors(bytes.data(), bytes.size(), format, own);
        if (whole.verdict == LibraryVerdict::unknown && whole.nnamed != 0) abort();
        if (whole.verdict == LibraryVerdict::runs_here && whole.nnamed == 0) abort();
        std::vector<unsigned char> prefix(bytes.begin(), bytes.begin() + bytes.size() / 2);
        LibraryProcessors part = library_processors(prefix.data(), prefix.size(), format, own);
        if (part.verdict != LibraryVerdict::unknown && !same(part, whole)) abort();
        (void)library_processor_name(format, own);
    }
    return 0;
}
