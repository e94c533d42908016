#include "common/library_arch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void put_be32(Bytes& b, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(static_cast<unsigned char>(v >> shift));
}

void put_le32(Bytes& b, uint32_t v) {
    for (int shift = 0; shift <= 24; shift += 8)
        b.push_back(static_cast<unsigned char>(v >> shift));
}

// A thin 64-bit Mach-O header in the processor's own (little-endian) order.
Bytes thin(uint32_t cpu) {
    Bytes b;
    put_le32(b, 0xfeedfacf);
    put_le32(b, cpu);
    put_le32(b, 0); // cpusubtype
    put_le32(b, 6); // MH_DYLIB
    return b;
}

// A universal header with one slice per cpu type; fat64 uses fat_arch_64.
Bytes universal(std::vector<uint32_t> cpus, bool fat64 = false) {
    Bytes b;
    put_be32(b, fat64 ? 0xcafebabf : 0xcafebabe);
    put_be32(b, static_cast<uint32_t>(cpus.size()));
    for (uint32_t cpu : cpus) {
        put_be32(b, cpu);
        put_be32(b, 0); // cpusubtype
        if (fat64) put_be32(b, 0);
        put_be32(b, 0x4000); // offset
        if (fat64) put_be32(b, 0);
        put_be32(b, 0x10000); // size
        put_be32(b, 14);      // align
        if (fat64) put_be32(b, 0);
    }
    return b;
}

Bytes elf(unsigned char data, uint16_t machine) {
    Bytes b = {0x7f, 'E', 'L', 'F', 2, data, 1, 0};
    b.resize(16, 0);
    bool little = data == 1;
    b.push_back(little ? 3 : 0); // e_type ET_DYN
    b.push_back(little ? 0 : 3);
    b.push_back(static_cast<unsigned char>(little ? machine : machine >> 8));
    b.push_back(static_cast<unsigned char>(little ? machine >> 8 : machine));
    b.resize(64, 0);
    return b;
}

Bytes cut(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

std::string names(const LibraryProcessors& p, LibraryFormat format) {
    std::string text;
    for (size_t i = 0; i < p.nnamed && i < LIBRARY_MAX_NAMED_PROCESSORS; ++i) {
        const char* name = library_processor_name(format, p.named[i]);
        text += (text.empty() ? "" : ",") + std::string(name ? name : "?");
    }
    return text;
}

TEST(LibraryArch, MachOHeaders) {
    const uint32_t arm64 = MACHO_CPU_ARM64, x86_64 = MACHO_CPU_X86_64, i386 = MACHO_CPU_X86;
    Bytes big_endian_ppc;
    put_be32(big_endian_ppc, 0xfeedface);
    put_be32(big_endian_ppc, MACHO_CPU_POWERPC);
    Bytes many = universal(std::vector<uint32_t>(204, x86_64));
    many.insert(many.end(), 4096 - many.size() + 100, 0);
    struct Case {
        const char* what;
        Bytes bytes;
        LibraryVerdict verdict;
        std::string named;
        size_t nnamed;
    } cases[] = {
        {"thin arm64", thin(arm64), LibraryVerdict::runs_here, "arm64", 1},
        {"thin x86_64", thin(x86_64), LibraryVerdict::foreign, "x86_64", 1},
        {"thin header alone", cut(thin(arm64), 8), LibraryVerdict::runs_here, "arm64", 1},
        {"32-bit big-endian ppc", big_endian_ppc, LibraryVerdict::foreign, "ppc", 1},
        {"universal with arm64", universal({x86_64, arm64}), LibraryVerdict::runs_here,
         "x86_64,arm64", 2},
        {"universal without arm64", universal({x86_64, i386}), LibraryVerdict::foreign,
         "x86_64,i386", 2},
        {"universal of no slice", universal({}), LibraryVerdict::foreign, "", 0},
        {"fat64 with arm64", universal({x86_64, arm64}, true), LibraryVerdict::runs_here,
         "x86_64,arm64", 2},
        {"fat64 without arm64", universal({x86_64}, true), LibraryVerdict::foreign, "x86_64", 1},
        {"more slices than are kept", universal({i386, x86_64, i386, x86_64, i386, arm64}),
         LibraryVerdict::runs_here, "i386,x86_64,i386,x86_64", 6},
        {"the most slices the limit holds", many, LibraryVerdict::foreign,
         "x86_64,x86_64,x86_64,x86_64", 204},
        {"truncated thin", cut(thin(x86_64), 7), LibraryVerdict::unknown, "", 0},
        {"truncated universal", cut(universal({x86_64, arm64}), 8 + 20 + 19),
         LibraryVerdict::unknown, "", 0},
        {"universal header alone", cut(universal({arm64}), 8), LibraryVerdict::unknown, "", 0},
        {"fat64 read as fat_arch", cut(universal({x86_64, arm64}, true), 8 + 32 + 20),
         LibraryVerdict::unknown, "", 0},
        {"more slices than the limit", universal(std::vector<uint32_t>(205, arm64)),
         LibraryVerdict::unknown, "", 0},
        {"empty", {}, LibraryVerdict::unknown, "", 0},
        {"an ELF library", elf(1, ELF_MACHINE_AARCH64), LibraryVerdict::unknown, "", 0},
        {"text", Bytes{'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'}, LibraryVerdict::unknown,
         "", 0},
    };
    for (const Case& c : cases) {
        LibraryProcessors p =
            library_processors(c.bytes.data(), c.bytes.size(), LibraryFormat::mach_o, arm64);
        EXPECT_EQ(p.verdict, c.verdict) << c.what;
        EXPECT_EQ(p.nnamed, c.nnamed) << c.what;
        EXPECT_EQ(names(p, LibraryFormat::mach_o), c.named) << c.what;
    }
    // The same headers seen from an Intel process.
    Bytes intel = universal({x86_64, i386});
    EXPECT_EQ(library_processors(intel.data(), intel.size(), LibraryFormat::mach_o, x86_64).verdict,
              LibraryVerdict::runs_here);
}

TEST(LibraryArch, ElfHeaders) {
    struct Case {
        const char* what;
        Bytes bytes;
        LibraryVerdict verdict;
        uint32_t named;
    } cases[] = {
        {"x86_64", elf(1, ELF_MACHINE_X86_64), LibraryVerdict::runs_here, ELF_MACHINE_X86_64},
        {"aarch64", elf(1, ELF_MACHINE_AARCH64), LibraryVerdict::foreign, ELF_MACHINE_AARCH64},
        {"big-endian s390", elf(2, 22), LibraryVerdict::foreign, 22},
        {"big-endian byte order read as such", elf(2, ELF_MACHINE_X86_64),
         LibraryVerdict::runs_here, ELF_MACHINE_X86_64},
        {"no byte order", elf(0, ELF_MACHINE_X86_64), LibraryVerdict::unknown, 0},
        {"header up to e_machine", cut(elf(1, ELF_MACHINE_X86_64), 20), LibraryVerdict::runs_here,
         ELF_MACHINE_X86_64},
        {"truncated", cut(elf(1, ELF_MACHINE_X86_64), 19), LibraryVerdict::unknown, 0},
        {"a Mach-O library", thin(MACHO_CPU_X86_64), LibraryVerdict::unknown, 0},
    };
    for (const Case& c : cases) {
        LibraryProcessors p = library_processors(c.bytes.data(), c.bytes.size(), LibraryFormat::elf,
                                                 ELF_MACHINE_X86_64);
        EXPECT_EQ(p.verdict, c.verdict) << c.what;
        EXPECT_EQ(p.nnamed, c.named ? 1u : 0u) << c.what;
        if (c.named) {
            EXPECT_EQ(p.named[0], c.named) << c.what;
        }
    }
    EXPECT_STREQ(library_processor_name(LibraryFormat::elf, ELF_MACHINE_AARCH64), "aarch64");
    EXPECT_EQ(library_processor_name(LibraryFormat::elf, 22), nullptr);
}

} // namespace
