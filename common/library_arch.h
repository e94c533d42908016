// Which processors a shared library is built for, read from its first bytes:
// a Mach-O file (one architecture, or universal with a slice for each) or an
// ELF object. A loader refuses a library without this process's processor.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The most bytes the reading looks at: a universal header of 204 slices.
constexpr size_t LIBRARY_HEADER_MAX_NBYTES = 4096;

// Mach-O cpu types (mach/machine.h): a family, with CPU_ARCH_ABI64 for 64 bits.
constexpr uint32_t MACHO_CPU_ABI64 = 0x01000000;
constexpr uint32_t MACHO_CPU_X86 = 7;
constexpr uint32_t MACHO_CPU_ARM = 12;
constexpr uint32_t MACHO_CPU_POWERPC = 18;
constexpr uint32_t MACHO_CPU_X86_64 = MACHO_CPU_X86 | MACHO_CPU_ABI64;
constexpr uint32_t MACHO_CPU_ARM64 = MACHO_CPU_ARM | MACHO_CPU_ABI64;

// ELF e_machine values (elf.h).
constexpr uint16_t ELF_MACHINE_386 = 3;
constexpr uint16_t ELF_MACHINE_ARM = 40;
constexpr uint16_t ELF_MACHINE_X86_64 = 62;
constexpr uint16_t ELF_MACHINE_AARCH64 = 183;

enum class LibraryFormat { mach_o, elf };

enum class LibraryVerdict {
    runs_here, // the header names this process's processor
    foreign,   // a whole header that names only other processors
    unknown,   // cut off, or no header of the format: left to the loader
};

// The processors named beyond these are counted, not kept.
constexpr size_t LIBRARY_MAX_NAMED_PROCESSORS = 4;

struct LibraryProcessors {
    LibraryVerdict verdict = LibraryVerdict::unknown;
    size_t nnamed = 0; // how many the header names, all slices counted
    uint32_t named[LIBRARY_MAX_NAMED_PROCESSORS] = {}; // cpu types or e_machine values
};

// own: this process's Mach-O cpu type or ELF machine, by the format.
LibraryProcessors library_processors(const unsigned char* bytes, size_t nbytes,
                                     LibraryFormat format, uint32_t own);

// "arm64", "x86_64", ...; null for a processor without a name here.
const char* library_processor_name(LibraryFormat format, uint32_t processor);
