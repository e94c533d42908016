#include "common/library_arch.h"

namespace {

// Mach-O magic numbers (mach-o/loader.h, mach-o/fat.h). A thin file is in
// the byte order of its processor; a universal header is always big-endian.
constexpr uint32_t MH_MAGIC = 0xfeedface;
constexpr uint32_t MH_MAGIC_64 = 0xfeedfacf;
constexpr uint32_t FAT_MAGIC = 0xcafebabe;
constexpr uint32_t FAT_MAGIC_64 = 0xcafebabf;
constexpr size_t MACHO_HEADER_CPU_END = 8; // magic, cputype
constexpr size_t FAT_HEADER_NBYTES = 8;    // magic, nfat_arch
constexpr size_t FAT_ARCH_NBYTES = 20;     // cputype, cpusubtype, offset, size, align
constexpr size_t FAT_ARCH_64_NBYTES = 32;  // the same with 64-bit offset and size, reserved
static_assert(FAT_HEADER_NBYTES + 204 * FAT_ARCH_NBYTES <= LIBRARY_HEADER_MAX_NBYTES,
              "the header limit holds a universal header of 204 slices");

// ELF identification (elf.h): "\x7f" "ELF", class, data; e_machine after
// e_ident[16] and e_type.
constexpr size_t ELF_DATA_OFFSET = 5;
constexpr unsigned char ELF_DATA_LSB = 1;
constexpr unsigned char ELF_DATA_MSB = 2;
constexpr size_t ELF_MACHINE_OFFSET = 18;

uint32_t big_endian_32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint32_t little_endian_32(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

void add_named(LibraryProcessors& result, uint32_t processor, uint32_t own) {
    if (result.nnamed < LIBRARY_MAX_NAMED_PROCESSORS) result.named[result.nnamed] = processor;
    ++result.nnamed;
    if (processor == own) result.verdict = LibraryVerdict::runs_here;
}

LibraryProcessors mach_o_processors(const unsigned char* bytes, size_t nbytes, uint32_t own) {
    LibraryProcessors result;
    if (nbytes < MACHO_HEADER_CPU_END) return result;
    uint32_t magic = big_endian_32(bytes);
    if (magic == FAT_MAGIC || magic == FAT_MAGIC_64) {
        uint32_t nslices = big_endian_32(bytes + 4);
        size_t slice_nbytes = magic == FAT_MAGIC ? FAT_ARCH_NBYTES : FAT_ARCH_64_NBYTES;
        if (nslices > (nbytes - FAT_HEADER_NBYTES) / slice_nbytes) return result;
        result.verdict = LibraryVerdict::foreign;
        for (uint32_t i = 0; i < nslices; ++i)
            add_named(result, big_endian_32(bytes + FAT_HEADER_NBYTES + i * slice_nbytes), own);
        return result;
    }
    uint32_t cpu;
    if (little_endian_32(bytes) == MH_MAGIC || little_endian_32(bytes) == MH_MAGIC_64)
        cpu = little_endian_32(bytes + 4);
    else if (magic == MH_MAGIC || magic == MH_MAGIC_64)
        cpu = big_endian_32(bytes + 4);
    else
        return result;
    result.verdict = LibraryVerdict::foreign;
    add_named(result, cpu, own);
    return result;
}

LibraryProcessors elf_processors(const unsigned char* bytes, size_t nbytes, uint32_t own) {
    LibraryProcessors result;
    if (nbytes < ELF_MACHINE_OFFSET + 2 || bytes[0] != 0x7f || bytes[1] != 'E' || bytes[2] != 'L' ||
        bytes[3] != 'F')
        return result;
    const unsigned char* m = bytes + ELF_MACHINE_OFFSET;
    uint32_t machine;
    if (bytes[ELF_DATA_OFFSET] == ELF_DATA_LSB)
        machine = uint32_t(m[1]) << 8 | m[0];
    else if (bytes[ELF_DATA_OFFSET] == ELF_DATA_MSB)
        machine = uint32_t(m[0]) << 8 | m[1];
    else
        return result;
    result.verdict = LibraryVerdict::foreign;
    add_named(result, machine, own);
    return result;
}

} // namespace

LibraryProcessors library_processors(const unsigned char* bytes, size_t nbytes,
                                     LibraryFormat format, uint32_t own) {
    if (nbytes > LIBRARY_HEADER_MAX_NBYTES) nbytes = LIBRARY_HEADER_MAX_NBYTES;
    return format == LibraryFormat::mach_o ? mach_o_processors(bytes, nbytes, own)
                                           : elf_processors(bytes, nbytes, own);
}

const char* library_processor_name(LibraryFormat format, uint32_t processor) {
    if (format == LibraryFormat::mach_o) {
        switch (processor) {
        case MACHO_CPU_ARM64:
            return "arm64";
        case MACHO_CPU_X86_64:
            return "x86_64";
        case MACHO_CPU_X86:
            return "i386";
        case MACHO_CPU_ARM:
            return "arm";
        case MACHO_CPU_POWERPC:
            return "ppc";
        case MACHO_CPU_POWERPC | MACHO_CPU_ABI64:
            return "ppc64";
        default:
            return nullptr;
        }
    }
    switch (processor) {
    case ELF_MACHINE_X86_64:
        return "x86_64";
    case ELF_MACHINE_AARCH64:
        return "aarch64";
    case ELF_MACHINE_386:
        return "i386";
    case ELF_MACHINE_ARM:
        return "arm";
    default:
        return nullptr;
    }
}
