// The rule for the `memory` setting: a number of MB, or a percentage of the
// physical memory. Decided here without the operating system.
#pragma once
#include <stdint.h>

enum class MemoryKind {
    none,      // empty setting: no heap option, no message
    ignored,   // unusable text: logged, no heap option
    megabytes, // -Xmx<number>m
    percent,   // number is 1..100 percent of the physical memory
};

struct MemorySetting {
    MemoryKind kind;
    unsigned long number;
};

// Reads the setting as wcstoul does: "512" is 512 MB, "60%" is 60 percent;
// 0, "512m", "2g", "101%" and "60%x" are ignored.
MemorySetting parse_memory_setting(const wchar_t* text);

// The heap in MB for `percent` of `physical_mb`, rounded down.
uint64_t heap_megabytes(unsigned long percent, uint64_t physical_mb);

// Whether that percentage yields a heap option at all (at least 1 MB).
inline bool percent_gives_heap(unsigned long percent, uint64_t physical_mb) {
    return static_cast<uint64_t>(percent) * physical_mb > 99;
}
