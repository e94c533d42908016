#include "common/memory_rule.h"

#include <wchar.h>

MemorySetting parse_memory_setting(const wchar_t* text) {
    if (!text[0]) return {MemoryKind::none, 0};
    wchar_t* end = nullptr;
    unsigned long number = wcstoul(text, &end, 10);
    if (number == 0) return {MemoryKind::ignored, 0};
    if (*end == L'\0') return {MemoryKind::megabytes, number};
    if (end[0] == L'%' && end[1] == L'\0' && number <= 100) return {MemoryKind::percent, number};
    return {MemoryKind::ignored, number};
}

uint64_t heap_megabytes(unsigned long percent, uint64_t physical_mb) {
    return static_cast<uint64_t>(percent) * physical_mb / 100;
}
